/*
 * Turns a caught exception into a single log line by rethrowing it and letting the handlers sort
 * it by type.
 */
#include "input/typing_context.hpp"

#include <algorithm>

namespace quenderlin::input {
namespace {

std::string one_line(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

std::string describe_error(std::exception_ptr error) {
  // The InputError handler must come first: it is a std::exception too, and the general handler
  // would lose its kind. The pointer must not be null.
  try {
    std::rethrow_exception(error);
  } catch (const InputError& e) {
    return one_line(e.kind() + ": " + e.what());
  } catch (const std::exception& e) {
    return one_line(std::string("Error: ") + e.what());
  } catch (...) {
    return "Error: unknown failure";
  }
}

}  // namespace quenderlin::input

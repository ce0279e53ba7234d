#include "net/answer.hpp"

#include <boost/beast/http/status.hpp>

#include "net/routes.hpp"
#include "base/product.hpp"

namespace quenderlin::net {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(long long z, int& year, unsigned& month, unsigned& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// The number in at least `width` decimal digits, zeros in front.
void append_padded(std::string& out, long long value, int width) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  unsigned long long rest =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) out += '-';
  for (int i = n; i < width - (negative ? 1 : 0); ++i) out += '0';
  while (n > 0) out += digits[--n];
}

}  // namespace

std::string http_date(std::time_t when) {
  static constexpr const char* weekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long long seconds = static_cast<long long>(when);
  const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const long long rest = seconds - days * 86400;
  int year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, year, month, day);
  // "%s, %02u %s %04d %02lld:%02lld:%02lld GMT", written without printf (which cost more than
  // the rest of a GET /time answer).
  std::string out;
  out.reserve(32);
  out += weekdays[((days % 7) + 7) % 7];
  out += ", ";
  append_padded(out, day, 2);
  out += ' ';
  out += months[month - 1];
  out += ' ';
  append_padded(out, year, 4);
  out += ' ';
  append_padded(out, rest / 3600, 2);
  out += ':';
  append_padded(out, rest / 60 % 60, 2);
  out += ':';
  append_padded(out, rest % 60, 2);
  out += " GMT";
  return out;
}

std::string format_answer(const Answer& answer, std::time_t now) {
  const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(answer.status));
  std::string out;
  out.reserve(answer.body.size() + 200);
  out += "HTTP/1.0 ";
  append_padded(out, answer.status, 1);
  out += ' ';
  out += std::string_view(reason.data(), reason.size());
  out += "\r\nServer: ";
  out += base::SERVER_SOFTWARE;
  out += "\r\nDate: ";
  out += http_date(now);
  out += "\r\nContent-Type: application/json\r\n";
  if (answer.x_sig) {
    out += "X-Sig: ";
    out += *answer.x_sig;
    out += "\r\n";
  }
  out += "\r\n";
  out += answer.body;
  return out;
}

Answer time_answer(std::int64_t now_ms) {
  std::string body = "{\"server_ms\": ";
  append_padded(body, now_ms, 1);
  body += '}';
  return Answer{200, std::move(body), std::nullopt};
}

Answer plain_answer(int status, const base::Json& body) { return Answer{status, base::to_json(body), std::nullopt}; }

}  // namespace quenderlin::net

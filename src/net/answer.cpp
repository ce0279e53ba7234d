#include "net/answer.hpp"

#include <boost/beast/http/status.hpp>
#include <cstdio>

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
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02u %s %04d %02lld:%02lld:%02lld GMT", weekdays[((days % 7) + 7) % 7], day,
                months[month - 1], year, rest / 3600, rest / 60 % 60, rest % 60);
  return buf;
}

std::string format_answer(const Answer& answer, std::time_t now) {
  const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(answer.status));
  std::string out;
  out.reserve(answer.body.size() + 200);
  out += "HTTP/1.0 " + std::to_string(answer.status) + " " + std::string(reason) + "\r\n";
  out += std::string("Server: ") + base::SERVER_SOFTWARE + "\r\n";
  out += "Date: " + http_date(now) + "\r\n";
  out += "Content-Type: application/json\r\n";
  if (answer.x_sig) out += "X-Sig: " + *answer.x_sig + "\r\n";
  out += "\r\n";
  out += answer.body;
  return out;
}

Answer plain_answer(int status, const base::Json& body) { return Answer{status, base::to_json(body), std::nullopt}; }

}  // namespace quenderlin::net

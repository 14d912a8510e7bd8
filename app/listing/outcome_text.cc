#include "app/listing/outcome_text.h"

#include <string>
#include <string_view>

namespace zelvora {
namespace {

// Where a response's status goes in a text.
constexpr std::string_view kStatus = "{status}";
constexpr std::u16string_view kStatus16 = u"{status}";

struct Wording {
  ListingEnd end;
  std::string_view message;  // English; empty: the command line says nothing
  std::u16string_view note;  // Chinese; empty: the window shows no note
};

// Every ending once.
constexpr Wording kWordings[] = {
    {ListingEnd::kListed, "", u""},
    {ListingEnd::kNoEntries, "", u"页面中没有曲目条目"},
    {ListingEnd::kErrorStatus, "the service answered with status {status}",
     u"服务返回了状态 {status}，页面中没有曲目条目"},
    {ListingEnd::kRefused,
     "the request was refused before anything was sent: its address is not "
     "valid",
     u"地址无效，请求没有发出"},
    {ListingEnd::kNameNotFound,
     "no response: the server's name was not found",
     u"无法连接服务：找不到服务器名称"},
    {ListingEnd::kConnectionRefused,
     "no response: the connection was refused",
     u"无法连接服务：连接被拒绝"},
    {ListingEnd::kConnectionBroke,
     "no response: the connection broke off before the answer was complete",
     u"连接中断，没有收到完整的回应"},
    {ListingEnd::kMalformedResponse,
     "no response: the answer was not valid HTTP",
     u"收到的回应不是有效的 HTTP 回应"},
    {ListingEnd::kNoConnection,
     "no response: no connection to the service, or no HTTP answer",
     u"无法连接服务，或没有收到 HTTP 回应"},
    {ListingEnd::kTimedOut, "no response: the request timed out",
     u"在时限内没有收到回应"},
    {ListingEnd::kTooManyRedirects, "no response: more than 10 redirects",
     u"重定向超过 10 次，没有收到页面"},
    {ListingEnd::kBodyTooLarge,
     "no response: the page is larger than 256 MiB",
     u"页面超过 256 MiB 的上限"},
    {ListingEnd::kCancelled, "no response: the request was called off",
     u"请求已取消"},
};

const Wording& wording_of(ListingEnd end) {
  for (const Wording& wording : kWordings) {
    if (wording.end == end) return wording;
  }
  return kWordings[0];  // not reached: every ending has its row
}

ListingEnd end_of_failure(HttpFailureCause cause) {
  switch (cause) {
    case HttpFailureCause::kNameNotFound:
      return ListingEnd::kNameNotFound;
    case HttpFailureCause::kConnectionRefused:
      return ListingEnd::kConnectionRefused;
    case HttpFailureCause::kConnectionBroke:
      return ListingEnd::kConnectionBroke;
    case HttpFailureCause::kMalformedResponse:
      return ListingEnd::kMalformedResponse;
    case HttpFailureCause::kNone:
    case HttpFailureCause::kOther:
      break;
  }
  return ListingEnd::kNoConnection;
}

// `text` with the status put in for its placeholder.
template <typename String>
String with_status(std::basic_string_view<typename String::value_type> text,
                   std::basic_string_view<typename String::value_type> mark,
                   Integer status) {
  String result(text);
  const std::size_t at = result.find(mark);
  if (at == String::npos) return result;
  const std::string digits = std::to_string(status);
  return result.replace(at, mark.size(), String(digits.begin(), digits.end()));
}

}  // namespace

ListingEnd listing_end(const ListingResult& result) {
  switch (result.outcome) {
    case HttpTransferOutcome::kOk:
      if (result.status < 200 || result.status > 299) {
        return ListingEnd::kErrorStatus;
      }
      return result.value_count > 0 ? ListingEnd::kListed
                                     : ListingEnd::kNoEntries;
    case HttpTransferOutcome::kBadRequest:
      return ListingEnd::kRefused;
    case HttpTransferOutcome::kTimedOut:
      return ListingEnd::kTimedOut;
    case HttpTransferOutcome::kTooManyRedirects:
      return ListingEnd::kTooManyRedirects;
    case HttpTransferOutcome::kBodyTooLarge:
      return ListingEnd::kBodyTooLarge;
    case HttpTransferOutcome::kCancelled:
      return ListingEnd::kCancelled;
    case HttpTransferOutcome::kFailed:
      break;
  }
  return end_of_failure(result.cause);
}

std::string outcome_message(const ListingResult& result) {
  return with_status<std::string>(wording_of(listing_end(result)).message,
                                  kStatus, result.status);
}

std::u16string outcome_note(const ListingResult& result) {
  if (result.value_count > 0) return std::u16string();
  return with_status<std::u16string>(wording_of(listing_end(result)).note,
                                     kStatus16, result.status);
}

}  // namespace zelvora

/*
 * Turns a ListingResult into one ListingEnd and then into the words shown for it, from a single
 * table that holds each ending's English command-line message beside its Chinese window note.
 * listing_end decides the ending first from the transfer outcome. An outcome of kOk is split by
 * status and value count, and kFailed is narrowed by the failure cause. outcome_message and
 * outcome_note then look up that ending's row and fill in its {status} and {limit} marks. The note
 * stays empty whenever values were listed.
 */
#include "app/listing/outcome_text.h"

#include <string>
#include <string_view>

namespace zelvora {
namespace {

// What a text puts in for the response's status and for the limit on the
// whole fetch.
constexpr std::string_view kStatus = "{status}";
// The UTF-16 marks are needed because put_in takes its mark in the same character type as the
// text, and the notes are UTF-16.
constexpr std::u16string_view kStatus16 = u"{status}";
constexpr std::string_view kLimit = "{limit}";
constexpr std::u16string_view kLimit16 = u"{limit}";

// One row of kWordings, which wording_of finds by its `end`.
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
    {ListingEnd::kRequestTooLarge,
     "the request was refused before anything was sent: its address is too "
     "long",
     u"地址过长，请求没有发出"},
    {ListingEnd::kNameNotFound,
     "no response: the server's name was not found",
     u"无法连接服务：找不到服务器名称"},
    {ListingEnd::kConnectionRefused,
     "no response: the connection was refused",
     u"无法连接服务：连接被拒绝"},
    {ListingEnd::kNoConnection,
     "no response: no connection to the service could be made",
     u"无法连接服务"},
    {ListingEnd::kSecureConnectionFailed,
     "no response: no secure (TLS) connection to the service could be set up",
     u"无法与服务建立安全（TLS）连接"},
    {ListingEnd::kConnectionBroke,
     "no response: the connection broke off before the answer was complete",
     u"连接中断，没有收到完整的回应"},
    {ListingEnd::kMalformedResponse,
     "no response: the answer was not valid HTTP",
     u"收到的回应不是有效的 HTTP 回应"},
    {ListingEnd::kRedirectNotFollowed,
     "no response: the service redirected to an address that is not a valid "
     "http or https address, which the tool does not follow",
     u"服务重定向到的地址不是有效的 http 或 https 地址，本工具不跟随"},
    {ListingEnd::kHeadersTooLarge,
     "no response: the answer's headers are larger than the tool accepts",
     u"回应的头部过大，超出了本工具接受的上限"},
    {ListingEnd::kBodyTooLarge,
     "no response: the page is larger than 256 MiB",
     u"页面超过 256 MiB 的上限"},
    {ListingEnd::kTooManyRedirects, "no response: more than 10 redirects",
     u"重定向超过 10 次，没有收到页面"},
    {ListingEnd::kTimedOut, "no response: the request timed out",
     u"在时限内没有收到回应"},
    {ListingEnd::kFetchTooLong,
     "no response: the whole fetch took longer than {limit}",
     u"整个请求超过了 {limit}的时限"},
    {ListingEnd::kCancelled, "no response: the request was called off",
     u"请求已取消"},
    {ListingEnd::kFailed,
     "no response: the request failed for a reason the tool cannot name",
     u"请求失败，原因无法确定"},
};

// Scans the table in order. The fallback row is kListed's, whose texts are both empty, so an
// ending without a row would show nothing in either place.
const Wording& wording_of(ListingEnd end) {
  for (const Wording& wording : kWordings) {
    if (wording.end == end) return wording;
  }
  return kWordings[0];  // not reached: every ending has its row
}

// kNone, kOther and any cause not named here all end as kFailed.
ListingEnd end_of_failure(HttpFailureCause cause) {
  switch (cause) {
    case HttpFailureCause::kNameNotFound:
      return ListingEnd::kNameNotFound;
    case HttpFailureCause::kConnectionRefused:
      return ListingEnd::kConnectionRefused;
    case HttpFailureCause::kNoConnection:
      return ListingEnd::kNoConnection;
    case HttpFailureCause::kSecureConnectionFailed:
      return ListingEnd::kSecureConnectionFailed;
    case HttpFailureCause::kConnectionBroke:
      return ListingEnd::kConnectionBroke;
    case HttpFailureCause::kMalformedResponse:
      return ListingEnd::kMalformedResponse;
    case HttpFailureCause::kNone:
    case HttpFailureCause::kOther:
      break;
  }
  return ListingEnd::kFailed;
}

// `milliseconds` as a decimal number of seconds: "15", "2.5", "0.001".
std::string seconds_text(Integer milliseconds) {
  // Expects milliseconds of 0 or more, as playlist_values stores them. Adding 1000 keeps the
  // fraction's leading zeros: 2500 gives "2", then 1500, "500", "5", so "2.5"; 1 gives "0", then
  // 1001, "001", so "0.001".
  std::string text = std::to_string(milliseconds / 1000);
  if (const Integer fraction = milliseconds % 1000; fraction != 0) {
    std::string digits = std::to_string(1000 + fraction).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

// `text` with `mark` replaced by `value`, where it stands.
template <typename Char>
std::basic_string<Char> put_in(std::basic_string<Char> text,
                               std::basic_string_view<Char> mark,
                               const std::basic_string<Char>& value) {
  // Only the first occurrence is replaced, and a text without the mark comes back unchanged, so a
  // row may use either mark or neither.
  const std::size_t at = text.find(mark);
  if (at == std::basic_string<Char>::npos) return text;
  return text.replace(at, mark.size(), value);
}

// Widens each byte into one UTF-16 unit, which is right only for ASCII, such as digits and a
// point.
std::u16string ascii16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

ListingEnd listing_end(const ListingResult& result) {
  switch (result.ending.outcome) {
    case HttpTransferOutcome::kOk:
      // The status is checked before the value count, so a 404 or 302 page is kErrorStatus even
      // when it held entries.
      if (result.status < 200 || result.status > 299) {
        return ListingEnd::kErrorStatus;
      }
      // A 2xx answer such as 204 with no values is kNoEntries.
      return result.value_count > 0 ? ListingEnd::kListed
                                     : ListingEnd::kNoEntries;
    case HttpTransferOutcome::kBadRequest:
      return ListingEnd::kRefused;
    case HttpTransferOutcome::kRequestTooLarge:
      return ListingEnd::kRequestTooLarge;
    case HttpTransferOutcome::kTimedOut:
      return ListingEnd::kTimedOut;
    case HttpTransferOutcome::kFetchTooLong:
      return ListingEnd::kFetchTooLong;
    case HttpTransferOutcome::kTooManyRedirects:
      return ListingEnd::kTooManyRedirects;
    case HttpTransferOutcome::kRedirectNotFollowed:
      return ListingEnd::kRedirectNotFollowed;
    case HttpTransferOutcome::kHeadersTooLarge:
      return ListingEnd::kHeadersTooLarge;
    case HttpTransferOutcome::kBodyTooLarge:
      return ListingEnd::kBodyTooLarge;
    case HttpTransferOutcome::kCancelled:
      return ListingEnd::kCancelled;
    // kFailed leaves the switch so that the failure cause picks the ending, and so does any
    // outcome not named here.
    case HttpTransferOutcome::kFailed:
      break;
  }
  return end_of_failure(result.ending.cause);
}

// Both marks are filled on every call, whatever the ending, so a new row may use either one.
std::string outcome_message(const ListingResult& result) {
  const std::string seconds = seconds_text(result.fetch_time_limit_ms);
  std::string text(wording_of(listing_end(result)).message);
  text = put_in(text, kStatus, std::to_string(result.status));
  // The singular is used only when the text is exactly "1": 1000 ms gives "1 second", while 2500
  // gives "2.5 seconds".
  return put_in(text, kLimit,
                seconds + (seconds == "1" ? " second" : " seconds"));
}

std::u16string outcome_note(const ListingResult& result) {
  // Listed values mean no note even with an error status, although outcome_message still names
  // that status.
  if (result.value_count > 0) return std::u16string();
  std::u16string text(wording_of(listing_end(result)).note);
  text = put_in(text, kStatus16, ascii16(std::to_string(result.status)));
  // The row's "{limit}的" becomes, for example, "2.5 秒的".
  return put_in(text, kLimit16,
                ascii16(seconds_text(result.fetch_time_limit_ms)) + u" 秒");
}

}  // namespace zelvora

// How one libcurl transfer ended, in the terms of fetch_ending.h: its
// outcome and, for a transfer that failed, the cause, told apart by
// libcurl's result code, what libcurl reports of the transfer and what the
// transfer's own checks saw.
#ifndef ZELVORA_PLATFORM_HTTP_TRANSFER_ENDING_H_
#define ZELVORA_PLATFORM_HTTP_TRANSFER_ENDING_H_

#include <curl/curl.h>

#include <cstddef>

#include "platform/http/fetch_ending.h"

namespace zelvora {

// What a transfer's own checks saw by the time it ended.
struct TransferChecks {
  bool timed_out = false;       // an idle limit passed
  bool fetch_too_long = false;  // the limit on the whole fetch passed
  bool body_too_large = false;
  bool cancelled = false;       // the network waiter called the wait off
  // Answers whose header section arrived whole (1xx answers not counted).
  int whole_answers = 0;
  // The last of them was a redirect (a 3xx status with a Location) and
  // nothing of another answer came after it; and that Location names a
  // scheme other than http and https.
  bool ended_at_redirect = false;
  bool redirect_leaves_http = false;
  // The bytes of the header lines libcurl handed over of an answer whose
  // header section is still arriving; 0 when none is.
  std::size_t open_header_bytes = 0;
};

// The outcome and cause of the transfer on `easy` that ended with `code`.
// A request that failed before it reached any server, for an address or
// scheme libcurl refuses, is kBadRequest; once a server answered, such a
// failure lies with the answer: a redirect the transfer does not follow
// (kRedirectNotFollowed) or an answer it cannot read (kMalformedResponse).
// A request libcurl would not send for its size is kRequestTooLarge, an
// answer whose header section libcurl would not take kHeadersTooLarge.
FetchEnding transfer_ending(CURLcode code, CURL* easy,
                            const TransferChecks& checks);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_TRANSFER_ENDING_H_

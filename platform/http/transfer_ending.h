// How one libcurl transfer ended, in the terms of fetch_ending.h: its
// outcome and, for a transfer that failed, the cause, told apart by
// libcurl's result code and the system's error behind it.
#ifndef ZELVORA_PLATFORM_HTTP_TRANSFER_ENDING_H_
#define ZELVORA_PLATFORM_HTTP_TRANSFER_ENDING_H_

#include <curl/curl.h>

#include "platform/http/fetch_ending.h"

namespace zelvora {

// The outcome and cause of the transfer on `easy`
// that ended with `code`; `timed_out`, `body_too_large` and `cancelled`
// say that the transfer's own checks ended it. A request that failed
// before it reached any server, for an address or scheme libcurl refuses,
// is kBadRequest; once a server answered, such a failure lies with the
// answer (kFailed, kMalformedResponse).
FetchEnding transfer_ending(CURLcode code, CURL* easy, bool timed_out,
                                   bool body_too_large, bool cancelled);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_TRANSFER_ENDING_H_

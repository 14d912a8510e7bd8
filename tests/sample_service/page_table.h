// The pages that the window's parse and the command line are both tested
// against, so that both list the same values for the same page.
#ifndef ZELVORA_TESTS_SAMPLE_SERVICE_PAGE_TABLE_H_
#define ZELVORA_TESTS_SAMPLE_SERVICE_PAGE_TABLE_H_

#include <vector>

#include "tests/sample_service/playlist_page.h"

namespace zelvora {

struct NamedPage {
  const char* name;
  PlaylistPage page;  // its values: what the tool lists for it
};

// Pages that show the edges of the listing: page order, repeats, an empty
// value, GBK values, bytes that are no GBK, attribute names in any case, no entries, a zero byte,
// entries behind an error status, and an error page without entries.
std::vector<NamedPage> listing_page_table();

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SAMPLE_SERVICE_PAGE_TABLE_H_

// For tests: refuses the hard links that zorva asks the system for, as a file
// system without links (or a link to another file system) refuses them. The test
// program is linked so that zorva's calls of link(2) come through a function of
// its own (ld's --wrap=link), which fails while a refusal is set and otherwise
// makes the link.
#pragma once

namespace zorva::test_links {

// Whether this test program can refuse links: it was linked to.
bool available();

// Makes every later link(2) of zorva fail with `error_number`, until refuse(0).
void refuse(int error_number);

}  // namespace zorva::test_links

// For tests: refuses one of the blocks of memory that zorva asks for, as a system
// short of memory would. zorva asks for each block of kBlockSize bytes without
// throwing (new (std::nothrow)); the test program's nothrow array allocation
// counts them and gives nothing for the one refused.
#pragma once

namespace zorva::test_blocks {

// Counts the blocks asked for from 0 again, and refuses the one numbered
// `number` (none when it is negative).
void refuse(long number);

// How many blocks were asked for since the last refuse().
long asked();

}  // namespace zorva::test_blocks

// A full disk for tests of file copies.
#pragma once

namespace os {

// The next file copies fail once this many bytes were written (a full disk:
// errno ENOSPC); -1 ends the fault.
void setCopyFault(long long afterBytes);

}  // namespace os

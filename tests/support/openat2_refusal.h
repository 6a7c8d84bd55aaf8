#pragma once

// A seccomp filter that makes every later openat2 call of this process fail
// with EPERM, as container profiles do; nothing else is refused. For a
// process of its own (ForkedPart): it cannot be taken back.
namespace test_support {

// false when the kernel would not install it.
bool refuse_openat2_with_eperm();

}  // namespace test_support

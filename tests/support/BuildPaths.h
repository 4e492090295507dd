#pragma once
// Where the checkout and the build lie, for tests that read fixtures or write pictures. They are calls rather than
// string literals so that no test object carries a checkout's path: the compiler cache then shares the objects of
// every checkout, and only the one small object that answers these is built per checkout.
namespace testsupport {
const char* sourceDir();
const char* binaryDir();
}  // namespace testsupport

#define SHOPCLIENT_SOURCE_DIR (::testsupport::sourceDir())
#define SHOPCLIENT_BINARY_DIR (::testsupport::binaryDir())

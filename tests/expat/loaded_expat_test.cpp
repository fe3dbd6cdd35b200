// The office readers built against Debian 12's expat as it first came, and
// run against that library: its version has no reparse deferral, neither in
// its header nor in the library, and the module must neither need one to
// build nor name one to load.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <expat.h>

#include <cstdlib>
#include <string>

namespace {

// The build puts the old headers first: what the readers were compiled with.
TEST(OldExpat, CompiledAgainstAHeaderWithoutTheDeferralSwitch) {
  EXPECT_EQ(XML_MAJOR_VERSION * 10000 + XML_MINOR_VERSION * 100 + XML_MICRO_VERSION, 20500);
}

// ctest runs this program with the old library first on the search path.
TEST(OldExpat, RunsAgainstALibraryWithoutTheDeferralSwitch) {
  const XML_Expat_Version loaded = XML_ExpatVersionInfo();
  EXPECT_EQ(loaded.major * 10000 + loaded.minor * 100 + loaded.micro, 20500);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "XML_SetReparseDeferralEnabled"), nullptr);
}

}  // namespace

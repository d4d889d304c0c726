// For test programs whose fixtures are bitmap files read and written through
// TBitmap: the bitmap codec registers for the whole run, as the programs do
// at start-up.
#include <gtest/gtest.h>

#include "bmp/bmp_registration.h"

namespace mirelo::testing {
namespace {

class BmpFormatEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterBmpFormat(); }
  void TearDown() override { UnregisterBmpFormat(); }
};

const ::testing::Environment* const kBmpFormat = ::testing::AddGlobalTestEnvironment(new BmpFormatEnvironment);

}  // namespace
}  // namespace mirelo::testing

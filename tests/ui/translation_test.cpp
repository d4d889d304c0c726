// Qt's standard buttons read in Japanese once the translation is installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include "ui/translation.h"

namespace mirelo {
namespace {

TEST(Translation, StandardButtonsReadInJapanese) {
  ASSERT_TRUE(InstallJapaneseTranslation(*QCoreApplication::instance()));
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(), "キャンセル");
}

}  // namespace
}  // namespace mirelo

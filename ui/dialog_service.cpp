/*
 * Shows the program's message, input, file and error boxes through Qt and hands documents to the
 * desktop. Texts pass from std::string to Qt strings on the way in, and answers are converted back
 * on the way out. The boxes are modal, so each call returns after the user has closed its box; a
 * cancelled input or file choice comes back as an empty string.
 */
#include "ui/dialog_service.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

#include "ui/image_pane.h"
#include "ui/qt_text.h"

namespace mirelo {

namespace {

// Message texts break lines with carriage returns; Qt's boxes want "\n".
QString DisplayText(const std::string& text) {
  QString shown = ToQt(text);
  // Pairs go first: replacing single carriage returns before them would turn each "\r\n" into two
  // line breaks.
  shown.replace("\r\n", "\n");
  shown.replace('\r', '\n');
  return shown;
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  // Reached for MessageIcon::None, and for a value outside the enumeration.
  return QMessageBox::NoIcon;
}

// "description|pattern|description|pattern" → Qt's "description (pattern)".
QStringList NameFilters(const std::string& filter) {
  const QStringList parts = ToQt(filter).split('|');
  QStringList filters;
  // Takes the parts two at a time and drops a last description without a pattern: "A|*.bmp|B"
  // gives just "A (*.bmp)". An empty filter gives no entries.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + parts[i + 1] + ")";
  return filters;
}

}  // namespace

void QtDialogService::ShowMessage(QWidget* parent, const std::string& caption, const std::string& text,
                                  MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), ToQt(caption), DisplayText(text), QMessageBox::Ok, parent);
  box.exec();
}

std::string QtDialogService::InputBox(QWidget* parent, const std::string& caption, const std::string& prompt,
                                      const std::string& default_text) {
  bool accepted = false;
  const QString answer =
      QInputDialog::getText(parent, ToQt(caption), ToQt(prompt), QLineEdit::Normal, ToQt(default_text), &accepted);
  // Cancelling and confirming an empty field both return an empty string, so callers cannot tell
  // them apart.
  return accepted ? answer.toStdString() : std::string();
}

std::string QtDialogService::ChoosePictureFile(QWidget* parent, const std::string& filter) {
  // Qt's own dialog, so that its patterns match without regard to case and
  // a preview pane can sit beside the file view.
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Limits the choice to a single file that exists.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(NameFilters(filter));
  AddPicturePreview(dialog, *this);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
  return dialog.selectedFiles().front().toStdString();
}

int QtDialogService::ShowModal(QDialog& dialog) { return dialog.exec(); }

void QtDialogService::ShowError(QWidget* parent, const std::string& text) {
  // There is no caption parameter here; the application's name serves as the title.
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), DisplayText(text), QMessageBox::Ok,
                  parent);
  box.exec();
}

void QtDialogService::OpenDocument(const std::string& path) {
  // The argument is a plain file path, which has to become a file URL before the desktop can
  // choose a program for it.
  QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(path)));
}

}  // namespace mirelo

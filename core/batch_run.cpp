#include "core/batch_run.h"

#include <cstdint>

#include "core/conversion.h"
#include "core/window_rules.h"
#include "core/window_texts.h"

namespace mirelo {

namespace {

// Enables the buttons again however the run ends, so that an error does not
// leave the window without its folder, sync and exit buttons.
class ButtonLock {
 public:
  explicit ButtonLock(BatchHost& host) : host_(host) { host_.LockButtons(true); }
  ~ButtonLock() { host_.LockButtons(false); }
  ButtonLock(const ButtonLock&) = delete;
  ButtonLock& operator=(const ButtonLock&) = delete;

 private:
  BatchHost& host_;
};

}  // namespace

void RunBatch(BatchHost& host) {
  ButtonLock lock(host);
  const int rows = host.InputRowCount();
  int32_t total = 0;
  for (int row = 0; row < rows; ++row)
    if (host.InputRowChecked(row)) ++total;

  int32_t done = 0;
  for (int row = 0; row < rows; ++row) {
    if (!host.InputRowChecked(row)) continue;
    const std::string name = host.InputRowText(row);
    host.LoadSource(JoinPath(host.InputFolder(), name));
    std::string output_path;
    if (!host.ConvertSource(name, output_path)) continue;
    host.ShowConverted(output_path);
    ++done;
    host.ShowStatus(BatchProgressText(done, total));
  }
  host.ShowStatus(texts::kStatusBatchDone);
}

}  // namespace mirelo

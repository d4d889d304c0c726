// The painters that play an image, owned by the image. A painter's thread
// holds only a weak handle (locked while its run lasts), so a painter ends
// with its run or with the image, whichever comes later, and nobody else
// frees it. The image and its painters' threads share the list; its lock
// is held only inside these calls, never across a wait, a painter's step or
// a handler.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace mirelo {

class TGIFPainter;

class TGIFPainterRegistry {
 public:
  // Takes the painter; it becomes the active one (the one the image's draw
  // started) when `active`.
  void Add(std::shared_ptr<TGIFPainter> painter, bool active) {
    const Lock lock(mutex_);
    if (active) active_ = painter.get();
    painters_.push_back(std::move(painter));
  }
  // Lets go of the painter and returns it (null when it is not here).
  std::shared_ptr<TGIFPainter> Take(const TGIFPainter* painter) {
    const Lock lock(mutex_);
    const auto it =
        std::find_if(painters_.begin(), painters_.end(), [painter](const auto& p) { return p.get() == painter; });
    if (it == painters_.end()) return nullptr;
    std::shared_ptr<TGIFPainter> taken = std::move(*it);
    painters_.erase(it);
    if (active_ == painter) active_ = nullptr;
    return taken;
  }
  // The active painter, or null.
  std::shared_ptr<TGIFPainter> Active() const {
    const Lock lock(mutex_);
    for (const auto& painter : painters_)
      if (painter.get() == active_) return painter;
    return nullptr;
  }
  // The painters now.
  std::vector<std::shared_ptr<TGIFPainter>> Painters() const {
    const Lock lock(mutex_);
    return painters_;
  }
  int Count() const {
    const Lock lock(mutex_);
    return static_cast<int>(painters_.size());
  }

 private:
  using Lock = std::lock_guard<std::mutex>;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<TGIFPainter>> painters_;
  const TGIFPainter* active_ = nullptr;  // one of painters_, or null
};

}  // namespace mirelo

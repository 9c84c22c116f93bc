#include "shell/desktop/glib_main_loop.h"

#include <glib.h>

#include <memory>

namespace hm::desktop {

namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_task(gpointer data) { std::unique_ptr<Task> owned(static_cast<Task*>(data)); }

}  // namespace

GlibMainLoop::~GlibMainLoop() {
  std::lock_guard lock(mutex_);
  if (waking_) g_source_remove(source_);
}

void GlibMainLoop::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(task));
  if (waking_) return;
  waking_ = true;
  source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GlibMainLoop::run_posted, this, nullptr);
}

void GlibMainLoop::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  if (delay.count() <= 0) {
    post(std::move(task));
    return;
  }
  auto owned = std::make_unique<Task>(std::move(task));
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_task,
                     owned.release(), destroy_task);
}

// Main loop: runs what was posted until now; what the tasks post comes in the next round.
int GlibMainLoop::run_posted(void* self) {
  auto* loop = static_cast<GlibMainLoop*>(self);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(loop->mutex_);
    tasks.swap(loop->posted_);
    loop->waking_ = false;
  }
  for (auto& task : tasks) task();
  return G_SOURCE_REMOVE;
}

}  // namespace hm::desktop

#pragma once

// Small owners for the WebView2 objects of webview2_abi.h: a counted reference, a string the
// callee allocated, and our own handler objects built from a callable.
#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/win32/webview2_abi.h"

namespace hm::webview2 {

// Any object of webview2_abi.h: its table starts with IUnknown's three slots.
template <typename T>
const UnknownSlots& unknown_of(T* object) {
  return *reinterpret_cast<const UnknownSlots*>(object->table);
}

// One counted reference to a COM object. Main thread only, like the objects themselves.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds (an out-parameter's).
  static ComPtr adopt(T* object) {
    ComPtr owned;
    owned.object_ = object;
    return owned;
  }
  // Takes a reference of its own (an argument of a callback).
  static ComPtr share(T* object) {
    if (object != nullptr) unknown_of(object).AddRef(object);
    return adopt(object);
  }
  ComPtr(const ComPtr& other) : object_(other.object_) {
    if (object_ != nullptr) unknown_of(object_).AddRef(object_);
  }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (T* object = std::exchange(object_, nullptr)) unknown_of(object).Release(object);
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For an out-parameter; the old reference is let go first.
  T** put() {
    reset();
    return &object_;
  }

  // The same object seen through another of its interfaces; empty when it has none.
  template <typename U>
  ComPtr<U> query(const GUID& iid) const {
    ComPtr<U> other;
    if (object_ != nullptr && FAILED(unknown_of(object_).QueryInterface(
                                  object_, iid, reinterpret_cast<void**>(other.put())))) {
      return {};
    }
    return other;
  }

 private:
  T* object_ = nullptr;
};

// A string the callee allocated with CoTaskMemAlloc, freed when it goes.
class CoTaskString {
 public:
  CoTaskString() = default;
  ~CoTaskString() { CoTaskMemFree(text_); }
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  LPWSTR* put() { return &text_; }
  std::wstring wide() const { return text_ != nullptr ? std::wstring(text_) : std::wstring(); }

 private:
  LPWSTR text_ = nullptr;
};

// Our own object for one handler interface of webview2_abi.h (a table with Invoke in slot 3),
// calling `invoke` with Invoke's arguments. Counted; it deletes itself at the last Release.
template <typename Handler, typename... Args>
class Callback {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // The new object with one reference, which the ComPtr holds.
  static ComPtr<Handler> make(Function invoke) {
    auto* object = new Callback(std::move(invoke));  // owned by its own count
    return ComPtr<Handler>::adopt(&object->face_.handler);
  }

 private:
  // What the runtime holds: the handler, and beside it the way back to its owner.
  struct Face {
    Handler handler;
    Callback* owner;
  };

  explicit Callback(Function invoke) : face_{{&kTable}, this}, invoke_(std::move(invoke)) {}

  static Callback* self(void* face) {
    // The handler is the first member of the standard-layout Face.
    return reinterpret_cast<Face*>(face)->owner;
  }
  static HRESULT STDMETHODCALLTYPE query_interface(void* face, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, kIidUnknown) || IsEqualGUID(iid, kIidOf<Handler>)) {
      add_ref(face);
      *object = face;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE add_ref(void* face) { return ++self(face)->count_; }
  static ULONG STDMETHODCALLTYPE release(void* face) {
    const ULONG left = --self(face)->count_;
    if (left == 0) delete self(face);
    return left;
  }
  static HRESULT STDMETHODCALLTYPE invoke(Handler* face, Args... args) {
    // A copy: the call may drop the last outside reference to this handler.
    Function call = self(face)->invoke_;
    return call ? call(args...) : S_OK;
  }

  static constexpr typename Handler::Table kTable{{query_interface, add_ref, release}, invoke};

  Face face_;
  std::atomic<ULONG> count_{1};
  Function invoke_;
};

using EnvironmentCompleted = Callback<EnvironmentCompletedHandler, HRESULT, Environment*>;
using ControllerCompleted = Callback<ControllerCompletedHandler, HRESULT, Controller*>;
using WebMessageReceived = Callback<WebMessageReceivedHandler, WebView*, WebMessageReceivedArgs*>;
using NavigationCompleted =
    Callback<NavigationCompletedHandler, WebView*, NavigationCompletedArgs*>;
using ProcessFailed = Callback<ProcessFailedHandler, WebView*, ProcessFailedArgs*>;
using ExecuteScriptCompleted = Callback<ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;

}  // namespace hm::webview2

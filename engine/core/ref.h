// Handles to objects and components that read as absent once their target is
// destroyed, so a reference kept across a scene change needs no special code.
#pragma once

#include <memory>

namespace rf {

// Base of everything a Ref can point at: carries the liveness token.
class Lifetime {
 public:
  Lifetime() : alive_(std::make_shared<char>(1)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  virtual ~Lifetime() = default;
  bool alive() const { return alive_ != nullptr; }

 protected:
  // Ends every Ref to this at once (called when destruction takes effect).
  void kill() { alive_.reset(); }

 private:
  template <class T>
  friend class Ref;
  std::shared_ptr<char> alive_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit on purpose, like a pointer
    if (p && p->alive_) {
      ptr_ = p;
      token_ = p->alive_;
    }
  }
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const { return token_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace rf

#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace deskrun {

// A task handed from one thread to another: a callable kept in place when it is small (the
// pointers a hand-off carries), so that queuing and running it allocate nothing. Memory taken on
// one thread and given back on another costs the allocator a lock; a call of the server hands
// two tasks over. A larger callable is kept on the heap. Move-only; runs at most once.
class inline_task {
  public:
    inline_task() noexcept = default;

    template <class F, class Callable = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<Callable, inline_task>>>
    inline_task(F&& f) {  // NOLINT(google-explicit-constructor): any callable is a task
        if constexpr (fits<Callable>) {
            ::new (static_cast<void*>(storage_)) Callable(std::forward<F>(f));
            ops_ = &inline_ops<Callable>;
        } else {
            ::new (static_cast<void*>(storage_)) Callable*(new Callable(std::forward<F>(f)));
            ops_ = &heap_ops<Callable>;
        }
    }

    inline_task(inline_task&& other) noexcept { take(other); }
    inline_task& operator=(inline_task&& other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    inline_task(const inline_task&) = delete;
    inline_task& operator=(const inline_task&) = delete;
    ~inline_task() { reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    void operator()() { ops_->run(storage_); }

  private:
    static constexpr std::size_t kInlineBytes = 4 * sizeof(void*);

    template <class Callable>
    static constexpr bool fits = sizeof(Callable) <= kInlineBytes &&
                                 alignof(Callable) <= alignof(std::max_align_t) &&
                                 std::is_nothrow_move_constructible_v<Callable>;

    struct ops {
        void (*run)(void* storage);
        // Moves the callable at `from` to `to` and ends the one at `from`.
        void (*move)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };

    template <class Callable>
    static constexpr ops inline_ops{
        [](void* s) { (*std::launder(static_cast<Callable*>(s)))(); },
        [](void* from, void* to) noexcept {
            auto* source = std::launder(static_cast<Callable*>(from));
            ::new (to) Callable(std::move(*source));
            source->~Callable();
        },
        [](void* s) noexcept { std::launder(static_cast<Callable*>(s))->~Callable(); },
    };

    template <class Callable>
    static constexpr ops heap_ops{
        [](void* s) { (**std::launder(static_cast<Callable**>(s)))(); },
        [](void* from, void* to) noexcept {
            ::new (to) Callable*(*std::launder(static_cast<Callable**>(from)));
        },
        [](void* s) noexcept { delete *std::launder(static_cast<Callable**>(s)); },
    };

    void take(inline_task& other) noexcept {
        if (other.ops_ == nullptr) return;
        other.ops_->move(other.storage_, storage_);
        ops_ = std::exchange(other.ops_, nullptr);
    }
    void reset() noexcept {
        if (ops_ == nullptr) return;
        std::exchange(ops_, nullptr)->destroy(storage_);
    }

    alignas(std::max_align_t) unsigned char storage_[kInlineBytes];
    const ops* ops_ = nullptr;
};

}  // namespace deskrun

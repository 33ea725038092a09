#pragma once
// What the browser build's C++ library (libc++ 13, the one Debian's emscripten ships) lacks of
// C++20 and the game uses, filled in only where it is missing. The desktop's library has all of
// it, so there every name below is the standard library's own and this header adds nothing.
//
//   coroutines   libc++ 13 has them only as <experimental/coroutine>; the names are brought into
//                std so Routine and its awaiters read the same on every platform.
//   bit_cast     added in libc++ 14; the fallback copies the bytes, which compilers fold away.
#include <cstring>
#include <type_traits>
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#else
#error "no coroutine support in this C++ library"
#endif

#include <bit>
#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From> &&
         is_trivially_default_constructible_v<To>) To bit_cast(const From& from)
noexcept {
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}
}  // namespace std
#endif

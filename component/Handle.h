#pragma once

#include <memory>

// An engine's C handle held by an owner that closes it with the engine's own
// call, so that no path (a throw included) leaves one open:
//   Handle<sqlite3, sqlite3_close_v2> db(raw);
template <auto Close> struct CloseWith
{
    template <typename T> void operator()(T* handle) const { Close(handle); }
};

template <typename T, auto Close> using Handle = std::unique_ptr<T, CloseWith<Close>>;

// libcurl loaded at run time: the curl functions the program calls are
// defined here and forward to the library, which is loaded on the first call.
// Until it is loaded, and when it cannot be, they fail the way libcurl fails
// on a bad handle, so that nothing calls into a missing library.
#define CURL_DISABLE_TYPECHECK  // the functions are defined here, not only called
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

#include "platform/http_library.h"
#include "platform/http_library_detail.h"

#ifndef TAVRINE_CURL_LIBRARY
#define TAVRINE_CURL_LIBRARY "libcurl.so.4"
#endif

namespace platform {

namespace {

// One function a line; the formatter would fold the list differently each time.
// clang-format off
#define TAVRINE_CURL_FUNCTIONS(X) \
  X(curl_easy_cleanup) \
  X(curl_easy_getinfo) \
  X(curl_easy_init) \
  X(curl_easy_perform) \
  X(curl_easy_reset) \
  X(curl_easy_setopt) \
  X(curl_easy_strerror) \
  X(curl_free) \
  X(curl_global_init) \
  X(curl_multi_add_handle) \
  X(curl_multi_cleanup) \
  X(curl_multi_info_read) \
  X(curl_multi_init) \
  X(curl_multi_perform) \
  X(curl_multi_poll) \
  X(curl_multi_remove_handle) \
  X(curl_share_cleanup) \
  X(curl_share_init) \
  X(curl_share_setopt) \
  X(curl_slist_append) \
  X(curl_slist_free_all) \
  X(curl_url) \
  X(curl_url_cleanup) \
  X(curl_url_get) \
  X(curl_url_set) \
  X(curl_url_strerror)
// clang-format on

// The library's functions, as found in it.
struct Api {
#define TAVRINE_CURL_MEMBER(f) decltype(&::f) f = nullptr;
  TAVRINE_CURL_FUNCTIONS(TAVRINE_CURL_MEMBER)
#undef TAVRINE_CURL_MEMBER
};

std::string loadInto(const char* file, Api& api) {
  // Lazy binding, as for a linked library: only the functions called get resolved.
  void* lib = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    return std::string("cannot load the HTTP library ") + file + ": " + (why != nullptr ? why : "unknown error");
  }
#define TAVRINE_CURL_FIND(f)                                       \
  api.f = reinterpret_cast<decltype(api.f)>(dlsym(lib, #f));       \
  if (api.f == nullptr) {                                          \
    dlclose(lib);                                                  \
    return std::string("the HTTP library ") + file + " lacks " #f; \
  }
  TAVRINE_CURL_FUNCTIONS(TAVRINE_CURL_FIND)
#undef TAVRINE_CURL_FIND
  return {};
}

Api gApi;
std::string gError;
std::once_flag gLoaded;

// The loaded library, or nullptr when it cannot be loaded.
const Api* api() {
  std::call_once(gLoaded, [] { gError = loadInto(TAVRINE_CURL_LIBRARY, gApi); });
  return gError.empty() ? &gApi : nullptr;
}

constexpr const char* kNotLoaded = "the HTTP library is not loaded";

}  // namespace

std::string HttpLibraryError() {
  api();
  return gError;
}

std::string detail::LoadHttpLibrary(const char* file) {
  Api local;
  return loadInto(file, local);
}

}  // namespace platform

using platform::api;

#define TAVRINE_FORWARD(ret, name, fallback, params, args) \
  ret name params {                                        \
    const auto* a = api();                                 \
    return a != nullptr ? a->name args : fallback;         \
  }
#define TAVRINE_FORWARD_VOID(name, params, args) \
  void name params {                             \
    if (const auto* a = api()) a->name args;     \
  }

extern "C" {

TAVRINE_FORWARD(CURLcode, curl_global_init, CURLE_FAILED_INIT, (long flags), (flags))
TAVRINE_FORWARD(CURL*, curl_easy_init, nullptr, (void), ())
TAVRINE_FORWARD_VOID(curl_easy_cleanup, (CURL * h), (h))
TAVRINE_FORWARD_VOID(curl_easy_reset, (CURL * h), (h))
TAVRINE_FORWARD(CURLcode, curl_easy_perform, CURLE_FAILED_INIT, (CURL * h), (h))
TAVRINE_FORWARD(const char*, curl_easy_strerror, platform::kNotLoaded, (CURLcode c), (c))
TAVRINE_FORWARD_VOID(curl_free, (void* p), (p))
TAVRINE_FORWARD(CURLM*, curl_multi_init, nullptr, (void), ())
TAVRINE_FORWARD(CURLMcode, curl_multi_cleanup, CURLM_BAD_HANDLE, (CURLM * m), (m))
TAVRINE_FORWARD(CURLMcode, curl_multi_add_handle, CURLM_BAD_HANDLE, (CURLM * m, CURL* h), (m, h))
TAVRINE_FORWARD(CURLMcode, curl_multi_remove_handle, CURLM_BAD_HANDLE, (CURLM * m, CURL* h), (m, h))
TAVRINE_FORWARD(CURLMcode, curl_multi_perform, CURLM_BAD_HANDLE, (CURLM * m, int* running), (m, running))
TAVRINE_FORWARD(CURLMcode, curl_multi_poll, CURLM_BAD_HANDLE,
                (CURLM * m, struct curl_waitfd extra[], unsigned n, int ms, int* ready), (m, extra, n, ms, ready))
TAVRINE_FORWARD(CURLMsg*, curl_multi_info_read, nullptr, (CURLM * m, int* left), (m, left))
TAVRINE_FORWARD(CURLSH*, curl_share_init, nullptr, (void), ())
TAVRINE_FORWARD(CURLSHcode, curl_share_cleanup, CURLSHE_INVALID, (CURLSH * s), (s))
TAVRINE_FORWARD(struct curl_slist*, curl_slist_append, nullptr, (struct curl_slist * l, const char* s), (l, s))
TAVRINE_FORWARD_VOID(curl_slist_free_all, (struct curl_slist * l), (l))
TAVRINE_FORWARD(CURLU*, curl_url, nullptr, (void), ())
TAVRINE_FORWARD_VOID(curl_url_cleanup, (CURLU * u), (u))
TAVRINE_FORWARD(CURLUcode, curl_url_set, CURLUE_BAD_HANDLE,
                (CURLU * u, CURLUPart what, const char* part, unsigned int flags), (u, what, part, flags))
TAVRINE_FORWARD(CURLUcode, curl_url_get, CURLUE_BAD_HANDLE,
                (CURLU * u, CURLUPart what, char** part, unsigned int flags), (u, what, part, flags))
TAVRINE_FORWARD(const char*, curl_url_strerror, platform::kNotLoaded, (CURLUcode c), (c))

// The variadic ones take exactly one further argument, whose type the option
// number tells; it is passed on as that type.
// Their last named parameter is one of curl's option enums, as curl declares
// them; those enums are int-sized, so va_start on them is sound (curl's own
// definitions do the same), but clang warns about any enum there.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif
CURLcode curl_easy_setopt(CURL* h, CURLoption option, ...) {
  const auto* a = api();
  if (a == nullptr) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = a->curl_easy_setopt(h, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = a->curl_easy_setopt(h, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = a->curl_easy_setopt(h, option, va_arg(args, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = a->curl_easy_setopt(h, option, va_arg(args, curl_off_t));
  } else {
    rc = a->curl_easy_setopt(h, option, va_arg(args, void*));
  }
  va_end(args);
  return rc;
}

CURLcode curl_easy_getinfo(CURL* h, CURLINFO info, ...) {
  const auto* a = api();
  if (a == nullptr) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);  // every kind of answer is written through a pointer
  va_end(args);
  return a->curl_easy_getinfo(h, info, out);
}

CURLSHcode curl_share_setopt(CURLSH* s, CURLSHoption option, ...) {
  const auto* a = api();
  if (a == nullptr) return CURLSHE_INVALID;
  va_list args;
  va_start(args, option);
  CURLSHcode rc;
  switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE: rc = a->curl_share_setopt(s, option, va_arg(args, int)); break;
    case CURLSHOPT_LOCKFUNC: rc = a->curl_share_setopt(s, option, va_arg(args, curl_lock_function)); break;
    case CURLSHOPT_UNLOCKFUNC: rc = a->curl_share_setopt(s, option, va_arg(args, curl_unlock_function)); break;
    default: rc = a->curl_share_setopt(s, option, va_arg(args, void*)); break;
  }
  va_end(args);
  return rc;
}

}  // extern "C"

// This computer's position from the Windows location runtime class Geolocator, through the
// interfaces of geolocation_abi_win.h. The runtime's functions are looked up in combase.dll
// at run time; every wait has a bound.
#include <windows.h>

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "core/handles_win.h"
#include "core/log.h"
#include "weather/geolocation_abi_win.h"
#include "weather/weather.h"

namespace korvel {
namespace {

using namespace geo_abi;

// The position request times out by itself after 20 s; an operation that never completes at
// all must not hold the weather thread forever.
constexpr DWORD OPERATION_BOUND_MS = 30000;
constexpr std::int64_t MAXIMUM_AGE = 18000000000;  // 30 minutes in 100 ns
constexpr std::int64_t POSITION_TIMEOUT = 200000000;  // 20 s in 100 ns
constexpr HRESULT NOT_INITIALIZED = static_cast<HRESULT>(0x800401F0);  // CO_E_NOTINITIALIZED
const HRESULT TIMED_OUT = HRESULT_FROM_WIN32(ERROR_TIMEOUT);

// A reference to one interface, released when dropped.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }
  void reset() {
    if (p_ != nullptr) reinterpret_cast<Object*>(p_)->vtbl->release(p_);
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  void** out() {
    reset();
    return reinterpret_cast<void**>(&p_);
  }
  T* release() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

template <class T, class From>
HRESULT query(From* from, const GUID& iid, Ref<T>& to) {
  return reinterpret_cast<Object*>(from)->vtbl->query_interface(from, iid, to.out());
}

// The runtime's entry points, from the system's combase.dll, looked up once.
struct Runtime {
  HRESULT(WINAPI* create_string)(const wchar_t*, UINT32, Hstring*) = nullptr;
  HRESULT(WINAPI* delete_string)(Hstring) = nullptr;
  HRESULT(WINAPI* get_activation_factory)(Hstring, REFIID, void**) = nullptr;
  HRESULT(WINAPI* increment_mta_usage)(void**) = nullptr;
  HRESULT missing = S_OK;  // why the runtime cannot be used, when it cannot
};

template <class F>
void look_up(HMODULE module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const Runtime& runtime() {
  static const Runtime rt = [] {
    Runtime r;
    const HMODULE combase = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (combase == nullptr) {
      r.missing = HRESULT_FROM_WIN32(GetLastError());
      return r;
    }
    look_up(combase, "WindowsCreateString", r.create_string);
    look_up(combase, "WindowsDeleteString", r.delete_string);
    look_up(combase, "RoGetActivationFactory", r.get_activation_factory);
    look_up(combase, "CoIncrementMTAUsage", r.increment_mta_usage);
    if (!r.create_string || !r.delete_string || !r.get_activation_factory || !r.increment_mta_usage) {
      r.missing = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    return r;
  }();
  return rt;
}

// A string of the runtime, deleted by the runtime when dropped.
struct HstringDeleter {
  void operator()(Hstring s) const { runtime().delete_string(s); }
};
using UniqueHstring = std::unique_ptr<HstringHeader, HstringDeleter>;

// The class's own component library, when the system's activation has no factory: the class
// name cut at its last dot, then at the one before, then at the first, with ".dll". Searched
// in System32 only, never in the program's own folder.
HRESULT factory_from_library(Hstring name, Ref<ActivationFactory>& factory) {
  using GetFactory = HRESULT(WINAPI*)(Hstring, ActivationFactory**);
  std::string base = "Windows.Devices.Geolocation.Geolocator";
  HRESULT last = REGDB_E_CLASSNOTREG;
  while (true) {
    const std::size_t dot = base.rfind('.');
    if (dot == std::string::npos) return last;
    base.resize(dot);
    UniqueLibrary library(LoadLibraryExA((base + ".dll").c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (library == nullptr) continue;
    GetFactory get = nullptr;
    look_up(library.get(), "DllGetActivationFactory", get);
    if (get != nullptr) {
      last = get(name, reinterpret_cast<ActivationFactory**>(factory.out()));
      if (SUCCEEDED(last) && factory.get() != nullptr) {
        library.release();  // stays loaded: the factory's code lives in it
        return S_OK;
      }
    }
  }
}

// An agile factory serves every later attempt of the cache's owner.
HRESULT geolocator_factory(LocationCache& cache, Ref<ActivationFactory>& factory) {
  if (auto* const kept = static_cast<ActivationFactory*>(cache.factory.get())) {
    kept->vtbl->add_ref(kept);
    *factory.out() = kept;
    return S_OK;
  }
  const Runtime& rt = runtime();
  if (FAILED(rt.missing)) return rt.missing;
  Hstring created = nullptr;
  HRESULT hr = rt.create_string(GEOLOCATOR_CLASS, static_cast<UINT32>(wcslen(GEOLOCATOR_CLASS)), &created);
  if (FAILED(hr)) return hr;
  const UniqueHstring held(created);
  const Hstring name = held.get();
  hr = rt.get_activation_factory(name, IID_ACTIVATION_FACTORY, factory.out());
  if (hr == NOT_INITIALIZED) {
    void* cookie = nullptr;  // kept: this thread stays in the multithreaded apartment
    rt.increment_mta_usage(&cookie);
    hr = rt.get_activation_factory(name, IID_ACTIVATION_FACTORY, factory.out());
  }
  if (FAILED(hr) || factory.get() == nullptr) {
    if (SUCCEEDED(factory_from_library(name, factory))) hr = S_OK;
  }
  if (FAILED(hr)) return hr;
  if (factory.get() == nullptr) return E_POINTER;
  Ref<Object> agile;
  if (SUCCEEDED(query(factory.get(), IID_AGILE_OBJECT, agile))) {
    factory->vtbl->add_ref(factory.get());
    cache.factory = std::shared_ptr<void>(factory.get(), [](void* kept) {
      static_cast<ActivationFactory*>(kept)->vtbl->release(kept);
    });
  }
  return S_OK;
}

// The completion handler of one operation: it only signals its event. It owns the event, so a
// completion after the wait gave up still finds it.
struct Completion {
  const CompletedHandlerVtbl* vtbl;
  std::atomic<ULONG> refs{1};
  UniqueHandle event;
  GUID iid;
};

HRESULT STDMETHODCALLTYPE completion_query(void* self, REFIID iid, void** out) {
  auto* c = static_cast<Completion*>(self);
  if (iid == IID_UNKNOWN || iid == c->iid || iid == IID_AGILE_OBJECT) {
    c->refs.fetch_add(1);
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE completion_add_ref(void* self) { return static_cast<Completion*>(self)->refs.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE completion_release(void* self) {
  auto* c = static_cast<Completion*>(self);
  const ULONG left = c->refs.fetch_sub(1) - 1;
  if (left == 0) delete c;  // with its event
  return left;
}

HRESULT STDMETHODCALLTYPE completion_invoke(void* self, void*, AsyncStatus) {
  SetEvent(static_cast<Completion*>(self)->event.get());
  return S_OK;
}

constexpr CompletedHandlerVtbl COMPLETION_VTBL{completion_query, completion_add_ref, completion_release, completion_invoke};

// Waits for the operation within the bound, then takes its result.
template <class R>
HRESULT wait_async(AsyncOperation<R>* operation, const GUID& handler_iid, R* result, const char* what) {
  Ref<AsyncInfo> info;
  HRESULT hr = query(operation, IID_ASYNC_INFO, info);
  if (FAILED(hr)) return hr;
  AsyncStatus status = ASYNC_STARTED;
  hr = info->vtbl->get_status(info.get(), &status);
  if (FAILED(hr)) return hr;
  if (status == ASYNC_STARTED) {
    UniqueHandle made(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (made == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    const HANDLE event = made.get();
    auto* completion = new Completion{&COMPLETION_VTBL, {1}, std::move(made), handler_iid};
    hr = operation->vtbl->put_completed(operation, completion);
    const DWORD waited = SUCCEEDED(hr) ? WaitForSingleObject(event, OPERATION_BOUND_MS) : WAIT_FAILED;
    completion_release(completion);
    if (FAILED(hr)) return hr;
    if (waited != WAIT_OBJECT_0) {
      info->vtbl->cancel(info.get());
      log_line(fmt::format("weather: {} did not end within {} s", what, OPERATION_BOUND_MS / 1000));
      return TIMED_OUT;
    }
  }
  return operation->vtbl->get_results(operation, result);
}

PositionResult failed_call(HRESULT hr) { return geolocation_error(static_cast<std::uint32_t>(hr)); }

PositionResult denied(const char* why) {
  PositionResult r;
  r.outcome = PositionOutcome::Denied;
  r.text = why;
  return r;
}

}  // namespace

PositionResult locate_computer(LocationCache& cache) {
  Ref<ActivationFactory> factory;
  HRESULT hr = geolocator_factory(cache, factory);
  if (FAILED(hr)) return failed_call(hr);

  // 1. Ask for access.
  Ref<GeolocatorStatics> statics;
  hr = query(factory.get(), IID_GEOLOCATOR_STATICS, statics);
  if (FAILED(hr)) return failed_call(hr);
  Ref<AccessOperation> access_op;
  hr = statics->vtbl->request_access_async(statics.get(), reinterpret_cast<AccessOperation**>(access_op.out()));
  if (FAILED(hr) || access_op.get() == nullptr) return failed_call(hr);
  AccessStatus access = ACCESS_UNSPECIFIED;
  hr = wait_async(access_op.get(), IID_ACCESS_HANDLER, &access, "the location access request");
  if (FAILED(hr)) return failed_call(hr);
  if (access == ACCESS_DENIED) return denied("access denied");

  // 2. A new Geolocator for this attempt, default accuracy (a failure there does not matter).
  Ref<Object> instance;
  hr = factory->vtbl->activate_instance(factory.get(), instance.out());
  if (FAILED(hr) || instance.get() == nullptr) return failed_call(hr);
  Ref<Geolocator> locator;
  hr = query(instance.get(), IID_GEOLOCATOR, locator);
  if (FAILED(hr)) return failed_call(hr);
  locator->vtbl->put_desired_accuracy(locator.get(), ACCURACY_DEFAULT);

  // 3. The location service may be off for the whole computer.
  PositionStatus status = STATUS_READY;
  hr = locator->vtbl->get_location_status(locator.get(), &status);
  if (FAILED(hr)) return failed_call(hr);
  if (status == STATUS_DISABLED) return denied("disabled");

  // 4. The position, at most 30 minutes old, within 20 s.
  Ref<GeopositionOperation> position_op;
  hr = locator->vtbl->get_geoposition_async_with_age_and_timeout(locator.get(), TimeSpan{MAXIMUM_AGE}, TimeSpan{POSITION_TIMEOUT},
                                                                  reinterpret_cast<GeopositionOperation**>(position_op.out()));
  if (FAILED(hr) || position_op.get() == nullptr) return failed_call(hr);
  void* raw_position = nullptr;
  hr = wait_async(position_op.get(), IID_GEOPOSITION_HANDLER, &raw_position, "the position request");
  Ref<Geoposition> position;
  *position.out() = raw_position;
  if (FAILED(hr) || position.get() == nullptr) return failed_call(hr);

  // 5. Coordinate, its point, the point's position.
  Ref<Object> coordinate;
  hr = position->vtbl->get_coordinate(position.get(), coordinate.out());
  if (FAILED(hr) || coordinate.get() == nullptr) return failed_call(hr);
  Ref<GeocoordinateWithPoint> with_point;
  hr = query(coordinate.get(), IID_GEOCOORDINATE_WITH_POINT, with_point);
  if (FAILED(hr)) return failed_call(hr);
  Ref<Geopoint> point;
  hr = with_point->vtbl->get_point(with_point.get(), point.out());
  if (FAILED(hr) || point.get() == nullptr) return failed_call(hr);
  BasicGeoposition where{};
  hr = point->vtbl->get_position(point.get(), &where);
  if (FAILED(hr)) return failed_call(hr);
  return position_from(where.latitude, where.longitude);
}

}  // namespace korvel

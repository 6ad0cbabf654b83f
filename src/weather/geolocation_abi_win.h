// The few Windows Runtime interfaces of the location API that the position attempt calls,
// declared here from their documented ABI because the toolchain's headers have none. Each
// interface is a C-style vtable so that every slot the code relies on is checked below by its
// offset; unused slots are kept as placeholders only to hold the order.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace korvel::geo_abi {

// Describes Windows Runtime objects as the binary interface sees them: a pointer to a struct whose
// only field points to a table of functions. A caller goes from the activation factory or the
// statics to a Geolocator, starts an asynchronous operation, and follows its result from position
// to coordinate to point to the plain numbers. Each call passes the interface pointer itself as
// self and reports through an HRESULT, apart from the reference counting. An interface handed out
// through an out pointer carries a reference that the receiver must release.
struct HstringHeader;
using Hstring = HstringHeader*;  // HSTRING

// Windows.Foundation.TimeSpan: hundreds of nanoseconds.
struct TimeSpan {
  // Ten seconds are 100,000,000 units; a value in milliseconds must be multiplied by 10,000.
  std::int64_t duration;
};

// Windows.Devices.Geolocation.BasicGeoposition.
struct BasicGeoposition {
  // Latitude and longitude are in degrees, the altitude in metres.
  double latitude;
  double longitude;
  double altitude;
};
// Three doubles without padding; get_position writes all 24 bytes into the caller's struct, so a
// smaller one would be overrun.
static_assert(sizeof(BasicGeoposition) == 24);

// The fixed 32-bit type matters in all four enums, because the system reads or writes them as
// 32-bit values, in part through pointers.
enum AsyncStatus : std::int32_t { ASYNC_STARTED = 0, ASYNC_COMPLETED = 1, ASYNC_CANCELED = 2, ASYNC_ERROR = 3 };
enum AccessStatus : std::int32_t { ACCESS_UNSPECIFIED = 0, ACCESS_ALLOWED = 1, ACCESS_DENIED = 2 };
enum PositionAccuracy : std::int32_t { ACCURACY_DEFAULT = 0, ACCURACY_HIGH = 1 };
// Only two of the states are named. get_location_status can write other numbers, which the fixed
// underlying type can hold, so code that tests the status must allow for them.
enum PositionStatus : std::int32_t { STATUS_READY = 0, STATUS_DISABLED = 3 };

// IUnknown (slots 0-2) and IInspectable (slots 3-5), first in every vtable below.
#define KORVEL_INSPECTABLE_SLOTS                                                   \
  HRESULT(STDMETHODCALLTYPE* query_interface)(void* self, REFIID iid, void** out); \
  ULONG(STDMETHODCALLTYPE* add_ref)(void* self);                                   \
  ULONG(STDMETHODCALLTYPE* release)(void* self);                                   \
  HRESULT(STDMETHODCALLTYPE* get_iids)(void* self, ULONG* count, IID** iids);      \
  HRESULT(STDMETHODCALLTYPE* get_runtime_class_name)(void* self, Hstring * name);  \
  HRESULT(STDMETHODCALLTYPE* get_trust_level)(void* self, int* level);

// Divides a table into pointer-sized slots counted from 0, so a member added, removed or moved
// ahead of a checked one stops the build instead of calling the wrong function at run time.
#define KORVEL_CHECK_SLOT(vtbl, member, slot) static_assert(offsetof(vtbl, member) == (slot) * sizeof(void*), #member)

struct UnknownVtbl {
  HRESULT(STDMETHODCALLTYPE* query_interface)(void* self, REFIID iid, void** out);
  ULONG(STDMETHODCALLTYPE* add_ref)(void* self);
  ULONG(STDMETHODCALLTYPE* release)(void* self);
};
KORVEL_CHECK_SLOT(UnknownVtbl, release, 2);

// Any interface, seen as its IUnknown part.
struct Object {
  // Any interface pointer here can be viewed this way, since all tables start with the same three
  // slots; that is enough to query or release it without knowing its type.
  const UnknownVtbl* vtbl;
};

struct ActivationFactoryVtbl {
  // The macro fills slots 0 to 5, so the first member after it is slot 6 in each table that uses
  // it.
  KORVEL_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* activate_instance)(void* self, void** instance);  // IInspectable**
};
KORVEL_CHECK_SLOT(ActivationFactoryVtbl, get_trust_level, 5);
KORVEL_CHECK_SLOT(ActivationFactoryVtbl, activate_instance, 6);
// activate_instance yields only the object's IInspectable; its Geolocator table is reached by
// querying for IID_GEOLOCATOR.
struct ActivationFactory {
  const ActivationFactoryVtbl* vtbl;
};

// A second interface of the same operation object, reached with query_interface and
// IID_ASYNC_INFO. Its pointer must not be swapped with the operation's: slot 7 is get_status here
// but get_completed there.
struct AsyncInfoVtbl {
  KORVEL_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_id)(void* self, std::uint32_t* id);
  HRESULT(STDMETHODCALLTYPE* get_status)(void* self, AsyncStatus* status);
  HRESULT(STDMETHODCALLTYPE* get_error_code)(void* self, HRESULT* code);
  // Only asks for the operation to end; it may still complete normally, so the status has to be
  // read afterwards.
  HRESULT(STDMETHODCALLTYPE* cancel)(void* self);
  HRESULT(STDMETHODCALLTYPE* close)(void* self);
};
KORVEL_CHECK_SLOT(AsyncInfoVtbl, get_status, 7);
KORVEL_CHECK_SLOT(AsyncInfoVtbl, cancel, 9);
struct AsyncInfo {
  const AsyncInfoVtbl* vtbl;
};

// IAsyncOperation<R>: R is GeolocationAccessStatus or Geoposition.
template <class R>
struct AsyncOperationVtbl {
  KORVEL_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* put_completed)(void* self, void* handler);
  HRESULT(STDMETHODCALLTYPE* get_completed)(void* self, void** handler);
  // Valid only once the operation has completed. R sets how much is written: a 32-bit status for
  // the access request, one interface pointer for the position, which the caller then owns.
  HRESULT(STDMETHODCALLTYPE* get_results)(void* self, R* result);
};
template <class R>
struct AsyncOperation {
  const AsyncOperationVtbl<R>* vtbl;
};
using AccessOperation = AsyncOperation<AccessStatus>;
using GeopositionOperation = AsyncOperation<void*>;  // the result is an IGeoposition*
// Both instances are checked, since a template's layout is known only once its type is filled in.
KORVEL_CHECK_SLOT(AsyncOperationVtbl<AccessStatus>, put_completed, 6);
KORVEL_CHECK_SLOT(AsyncOperationVtbl<AccessStatus>, get_results, 8);
KORVEL_CHECK_SLOT(AsyncOperationVtbl<void*>, put_completed, 6);
KORVEL_CHECK_SLOT(AsyncOperationVtbl<void*>, get_results, 8);

// AsyncOperationCompletedHandler<R>: IUnknown, then Invoke.
struct CompletedHandlerVtbl {
  HRESULT(STDMETHODCALLTYPE* query_interface)(void* self, REFIID iid, void** out);
  ULONG(STDMETHODCALLTYPE* add_ref)(void* self);
  ULONG(STDMETHODCALLTYPE* release)(void* self);
  // operation is lent for the length of the call; a handler that keeps it must add its own
  // reference.
  HRESULT(STDMETHODCALLTYPE* invoke)(void* self, void* operation, AsyncStatus status);
};
KORVEL_CHECK_SLOT(CompletedHandlerVtbl, invoke, 3);

struct GeolocatorStaticsVtbl {
  KORVEL_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* request_access_async)(void* self, AccessOperation** operation);
  // Never called through this declaration; a void pointer is as wide as a function pointer on
  // Windows and keeps the table's shape.
  void* get_geoposition_history_async;
  void* get_geoposition_history_with_duration_async;
};
KORVEL_CHECK_SLOT(GeolocatorStaticsVtbl, request_access_async, 6);
struct GeolocatorStatics {
  const GeolocatorStaticsVtbl* vtbl;
};

struct GeolocatorVtbl {
  KORVEL_INSPECTABLE_SLOTS
  void* get_desired_accuracy;
  HRESULT(STDMETHODCALLTYPE* put_desired_accuracy)(void* self, PositionAccuracy accuracy);
  void* get_movement_threshold;
  void* put_movement_threshold;
  void* get_report_interval;
  void* put_report_interval;
  HRESULT(STDMETHODCALLTYPE* get_location_status)(void* self, PositionStatus* status);
  // Slot 13 is the form without arguments; it must stay, or the call with age and timeout would
  // move from slot 14 onto it.
  void* get_geoposition_async;
  // Both spans are passed by value: maximum_age bounds how old a cached position may be, timeout
  // how long a new one may take.
  HRESULT(STDMETHODCALLTYPE* get_geoposition_async_with_age_and_timeout)(void* self, TimeSpan maximum_age, TimeSpan timeout,
                                                                          GeopositionOperation** operation);
};
KORVEL_CHECK_SLOT(GeolocatorVtbl, put_desired_accuracy, 7);
KORVEL_CHECK_SLOT(GeolocatorVtbl, get_location_status, 12);
KORVEL_CHECK_SLOT(GeolocatorVtbl, get_geoposition_async_with_age_and_timeout, 14);
struct Geolocator {
  const GeolocatorVtbl* vtbl;
};

// The first link from a finished position operation to the numbers; each later interface is a
// separate reference to release.
struct GeopositionVtbl {
  KORVEL_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_coordinate)(void* self, void** coordinate);  // IGeocoordinate**
};
KORVEL_CHECK_SLOT(GeopositionVtbl, get_coordinate, 6);
struct Geoposition {
  const GeopositionVtbl* vtbl;
};

// Not the interface get_coordinate returns: that one has to be queried for
// IID_GEOCOORDINATE_WITH_POINT first, as its own slot 6 is a different function.
struct GeocoordinateWithPointVtbl {
  KORVEL_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_point)(void* self, void** point);  // IGeopoint**
};
KORVEL_CHECK_SLOT(GeocoordinateWithPointVtbl, get_point, 6);
struct GeocoordinateWithPoint {
  const GeocoordinateWithPointVtbl* vtbl;
};

// The last link: get_position copies plain numbers out, so nothing needs releasing for them and
// they outlive the point.
struct GeopointVtbl {
  KORVEL_INSPECTABLE_SLOTS
  HRESULT(STDMETHODCALLTYPE* get_position)(void* self, BasicGeoposition* position);
};
KORVEL_CHECK_SLOT(GeopointVtbl, get_position, 6);
struct Geopoint {
  const GeopointVtbl* vtbl;
};

#undef KORVEL_CHECK_SLOT
#undef KORVEL_INSPECTABLE_SLOTS

// Interface ids. The parameterised ones (the two operations and their handlers) follow the
// Windows Runtime's rule for generic instances and equal the values the platform generates.
inline constexpr GUID IID_UNKNOWN{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// A marker without methods of its own: an object that answers to it may be called from any
// apartment, so a completion handler can be invoked directly on a system thread.
inline constexpr GUID IID_AGILE_OBJECT{0x94EA2B94, 0xE9CC, 0x49E0, {0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90}};
inline constexpr GUID IID_ACTIVATION_FACTORY{0x00000035, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_ASYNC_INFO{0x00000036, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_GEOLOCATOR_STATICS{0x9A8E7571, 0x2DF5, 0x4591, {0x9F, 0x87, 0xEB, 0x5F, 0xD8, 0x94, 0xE9, 0xB7}};
inline constexpr GUID IID_GEOLOCATOR{0xA9C3BF62, 0x4524, 0x4989, {0x8A, 0xA9, 0xDE, 0x01, 0x9D, 0x2E, 0x55, 0x1F}};
inline constexpr GUID IID_GEOPOSITION{0xC18D0454, 0x7D41, 0x4FF7, {0xA9, 0x57, 0x9D, 0xFF, 0xB4, 0xEF, 0x7F, 0x5B}};
inline constexpr GUID IID_GEOCOORDINATE_WITH_POINT{0xFEEA0525, 0xD22C, 0x4D46, {0xB5, 0x27, 0x0B, 0x96, 0x06, 0x6F, 0xC7, 0xDB}};
inline constexpr GUID IID_GEOPOINT{0x6BFA00EB, 0xE56E, 0x49BB, {0x9C, 0xAF, 0xCB, 0xAA, 0x78, 0xA8, 0xBC, 0xEF}};
inline constexpr GUID IID_GEOPOSITION_OPERATION{0xEE73ECF0, 0x099D, 0x57E5, {0x84, 0x07, 0x5B, 0x32, 0xE5, 0xAF, 0x1C, 0xC4}};
inline constexpr GUID IID_GEOPOSITION_HANDLER{0x7668A704, 0x244E, 0x5E12, {0x8D, 0xCB, 0x92, 0xA3, 0x29, 0x9E, 0xBA, 0x26}};
inline constexpr GUID IID_ACCESS_OPERATION{0xDE2B24D0, 0xB726, 0x57B1, {0xA7, 0xC5, 0xE5, 0xA1, 0x39, 0x32, 0xB7, 0xDE}};
inline constexpr GUID IID_ACCESS_HANDLER{0xF3524C93, 0xE5C7, 0x5B88, {0xBE, 0xDB, 0xD3, 0xE6, 0x37, 0xCF, 0xF2, 0x71}};

// The array has 39 elements with the closing zero; a Windows Runtime string is created from the 38
// characters before it.
inline constexpr wchar_t GEOLOCATOR_CLASS[] = L"Windows.Devices.Geolocation.Geolocator";

}  // namespace korvel::geo_abi

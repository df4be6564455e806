#pragma once

#include <cstdint>

// Results of every interface method. Negative values are failures; S_FALSE is a success that
// answers "no" or "nothing to do".
using HRESULT = std::int32_t;

constexpr HRESULT makeHResult(std::uint32_t code)
{
    return static_cast<HRESULT>(code);
}

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}

constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// A Win32 error code as an HRESULT (facility 7), as Windows maps it.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error)
{
    return error == 0 ? 0 : makeHResult((error & 0x0000FFFFu) | 0x80070000u);
}

// The Win32 errors the system reports, by their Windows names; HRESULT_FROM_WIN32 makes them
// results. platform/com/ErrnoResult.h says which errno becomes which.
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_OUTOFMEMORY = 14;
constexpr std::uint32_t ERROR_WRITE_FAULT = 29;
constexpr std::uint32_t ERROR_READ_FAULT = 30;
constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
constexpr std::uint32_t ERROR_INVALID_NAME = 123;
constexpr std::uint32_t ERROR_OPEN_FAILED = 110;
constexpr std::uint32_t ERROR_DISK_FULL = 112;
constexpr std::uint32_t ERROR_MOD_NOT_FOUND = 126;
constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr std::uint32_t ERROR_FILE_TOO_LARGE = 223;
constexpr std::uint32_t ERROR_FILE_INVALID = 1006;
constexpr std::uint32_t ERROR_CANT_RESOLVE_FILENAME = 1921;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

constexpr HRESULT E_NOTIMPL = makeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = makeHResult(0x80004002u);
constexpr HRESULT E_POINTER = makeHResult(0x80004003u);
constexpr HRESULT E_ABORT = makeHResult(0x80004004u);
constexpr HRESULT E_FAIL = makeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = makeHResult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = makeHResult(0x80070005u);
constexpr HRESULT E_HANDLE = makeHResult(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = makeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = makeHResult(0x80070057u);

constexpr HRESULT CLASS_E_NOAGGREGATION = makeHResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = makeHResult(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = makeHResult(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = makeHResult(0x80040151u);
constexpr HRESULT REGDB_E_CLASSNOTREG = makeHResult(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = makeHResult(0x800401F0u);
constexpr HRESULT CO_E_CLASSSTRING = makeHResult(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = makeHResult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = makeHResult(0x800401F9u);

constexpr HRESULT CONNECT_E_NOCONNECTION = makeHResult(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = makeHResult(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = makeHResult(0x80040202u);
constexpr HRESULT CONNECT_E_OVERRIDDEN = makeHResult(0x80040203u);

// Self-registration shares its numbers with the connection codes above, as on Windows.
constexpr HRESULT SELFREG_E_TYPELIB = makeHResult(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = makeHResult(0x80040201u);

constexpr HRESULT DISP_E_MEMBERNOTFOUND = makeHResult(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = makeHResult(0x80020005u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = makeHResult(0x8002000Eu);

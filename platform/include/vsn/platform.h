// The one include for platform types. On Windows these come from the SDK;
// elsewhere from the stand-in layer, which mirrors the same declarations so
// that library code and test fakes compile unchanged against either.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <ole2.h>
#include <oleauto.h>
#include <portabledevicetypes.h>
#include <propidl.h>
#include <sensors.h>
#include <sensorsapi.h>
#include <windows.h>
#define VSN_WIDE(s) L##s
#else
#include "standin/base.h"
#include "standin/com.h"
#include "standin/portable_device.h"
#include "standin/sensors.h"
#include "standin/system.h"
#define VSN_WIDE(s) u##s
#endif

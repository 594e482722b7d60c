// The one function of helper.dll, which the dependent plugin imports.
#pragma once

#if defined(HELPER_BUILD)
#define HELPER_API __declspec(dllexport)
#else
#define HELPER_API __declspec(dllimport)
#endif

// "genuine" or "planted": which build of helper.dll answered.
extern "C" HELPER_API const char* helperIdentity();

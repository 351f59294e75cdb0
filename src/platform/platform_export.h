/*
 * Marks symbols as exported while CorvelPlatform_EXPORTS is defined, and as imported otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(CorvelPlatform_EXPORTS)
#define CORVEL_PLATFORM_EXPORT Q_DECL_EXPORT
#else
#define CORVEL_PLATFORM_EXPORT Q_DECL_IMPORT
#endif

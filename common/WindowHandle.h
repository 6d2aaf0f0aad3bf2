#pragma once
#include <QWidget>

#include "ProgressProtocol.h"

// The library carries the parent window as an opaque pointer. It always holds a QWidget*, so
// both directions go through QWidget* and never through a derived class's address.
inline AirHWindow airhWindowFor(QWidget* window) { return static_cast<void*>(window); }
inline QWidget* widgetForAirHWindow(AirHWindow window) { return static_cast<QWidget*>(window); }

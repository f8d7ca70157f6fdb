/*
 * Wraps a new progress wheel as a runtime value and reads back its position.
 */
#include "wheel_probe.h"

#include "launcher/helpers/metrcirc.h"

rt::Value newWheel() { return rt::Value::object(TProgressWheel::New()); }

double wheelPosition(const rt::Value& wheel) { return wheel.as<TProgressWheel>()->GetPos(); }

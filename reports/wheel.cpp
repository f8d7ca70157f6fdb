#include "reports/wheel.h"

#include "launcher/helpers/metrcirc.h"

void moveWheel(const rt::Value& wheel, double position)
{
    if (auto w = wheel.as<TProgressWheel>()) w->Set(position);
}

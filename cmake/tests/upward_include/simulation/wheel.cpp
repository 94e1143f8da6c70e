// A wheel that asks the run tracker whether the run is over: the layer check must refuse it.
#include "platform/core/component.h"
#include "runs/run_tracker.h"
#include "simulation/wheel.h"

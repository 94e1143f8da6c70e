// The run tracker may look down at the wheels.
#include "simulation/wheel.h"

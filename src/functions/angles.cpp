// angles.cpp - conversions between the angle unit and radians, and their factors.
#include "functions/angles.h"

#include "base/run_settings.h"

double angle_to_radians(double angle) {
  return runSettings.angleDegrees ? angle * DEGREES_TO_RADIANS : angle;
}

double radians_to_angle(double radians) {
  return runSettings.angleDegrees ? radians * RADIANS_TO_DEGREES : radians;
}

double radians_per_angle_unit() { return runSettings.angleDegrees ? DEGREES_TO_RADIANS : 1; }

double angle_units_per_radian() { return runSettings.angleDegrees ? RADIANS_TO_DEGREES : 1; }

// angles.cpp - conversions between the angle unit and radians.
#include "functions/angles.h"

#include "base/run_settings.h"

double angle_to_radians(double angle) {
  return runSettings.angleDegrees ? angle * DEGREES_TO_RADIANS : angle;
}

double radians_to_angle(double radians) {
  return runSettings.angleDegrees ? radians * RADIANS_TO_DEGREES : radians;
}

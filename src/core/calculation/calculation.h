#pragma once

// The calculations of the one-shot commands, for any caller (the commands,
// the Python module): each takes a typed request (quantities in the base
// units: Angstrom, radians, eV, g/cm^3) and returns its results as numbers,
// without text, tables or command-line options. Reading the data files and
// naming what went wrong is the caller's.
//
//   geometry.h    spacings and Bragg angles, angles between planes   (bragg, angle)
//   optics.h      forward optics, photoabsorption, total attenuation (optics, curve optics)
//   reflect.h     two-beam reports of reflections                    (reflect)
//   powder.h      families of reflections and powder lines           (list)
//   filter.h      transmission of foils                              (filter, curve transmission)
//   rocking.h     the reflectivity curve of a reflection             (curve rocking)
//   mirror.h      surfaces and layered mirrors, multilayer peaks     (curve mirror)
//   dispersion.h  f' and f'' against the energy                      (curve dispersion)
//   monochromator.h  two crystals or channel-cuts, their harmonics  (monochromator)
//   inputs.h      what they share: radiation, crystals, media, the data's conditions

#include "calculation/dispersion.h"
#include "calculation/filter.h"
#include "calculation/geometry.h"
#include "calculation/inputs.h"
#include "calculation/mirror.h"
#include "calculation/monochromator.h"
#include "calculation/optics.h"
#include "calculation/powder.h"
#include "calculation/reflect.h"
#include "calculation/rocking.h"

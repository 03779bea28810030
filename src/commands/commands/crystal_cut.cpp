#include "commands/crystal_cut.h"

#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "analysis/notes.h"

#include "commands/options.h"
#include "cost/cost.h"
#include "deformed/elastic_table.h"
#include "deformed/strain_profile.h"
#include "text/text.h"
#include "units/units.h"

namespace xtalyx {

void addCutOptions(CLI::App& app, CutOptions& options) {
    app.add_option("--asymmetry", options.asymmetry,
                   "Angle between surface and planes, -90 to 90 degrees (a bare number in "
                   "degrees); the beam meets the surface at theta_B - angle (positive: grazing "
                   "incidence). Default 0, the symmetric Bragg case; with --geometry laue 90, the "
                   "symmetric Laue case")
        ->type_name("ANGLE");
    app.add_option("--geometry", options.geometry,
                   "bragg (default: the reflected beam leaves through the entrance surface, "
                   "|asymmetry| below theta_B) or laue (it leaves through the back of a plate, "
                   "|asymmetry| above theta_B; needs --thickness)")
        ->type_name("CASE");
    app.add_option("--thickness", options.thickness,
                   "Thickness of a plate with its unit, A, pm, nm, um, mm, cm or m (100um, "
                   "0.5mm); default a thick crystal (Bragg case)")
        ->type_name("LENGTH");
    app.add_option("--polarisation", options.polarisation,
                   "Degree P of linear polarisation of the beam, -1 to 1 (1 sigma, 0 "
                   "unpolarised, -1 pi): the beam's R = (1+P)/2 R_sigma + (1-P)/2 R_pi")
        ->type_name("P");
    app.add_option("--mosaic", options.mosaic,
                   "A mosaic crystal of this spread, the FWHM of its blocks' tilts (a bare number "
                   "in degrees, or with its unit): the Darwin-Zachariasen model with secondary "
                   "extinction instead of a perfect crystal, with the total attenuation")
        ->type_name("ANGLE");
    app.add_option("--mosaic-shape", options.mosaicShape,
                   "gaussian (default) or lorentzian: the distribution of the blocks' tilts")
        ->type_name("SHAPE");
    app.add_option("--block-size", options.blockSize,
                   "With --mosaic, the thickness of perfect blocks with its unit (5um), whose "
                   "primary extinction is counted; default kinematical blocks")
        ->type_name("LENGTH");
    app.add_option("--bend-radius", options.bendRadius,
                   "A plate bent to this meridional radius, with its unit (1m, 50cm; negative: "
                   "the entrance surface convex), by the Takagi-Taupin equations; needs "
                   "--thickness")
        ->type_name("LENGTH");
    app.add_option("--sagittal-radius", options.sagittalRadius,
                   "The sagittal radius of the bent plate with its unit, or inf for one held "
                   "cylindrical; default free, as its elasticity bends it (anticlastic)")
        ->type_name("LENGTH");
    app.add_option("--strain-profile", options.strainProfile,
                   "A strain that depends on depth: a file of depth and Delta d/d rows (or the "
                   "displacement), man xtalyx, FILES")
        ->type_name("FILE");
    app.add_option("--poisson-ratio", options.poissonRatio,
                   "The Poisson ratio of a bent plate taken as isotropic, above -1 and below 0.5; "
                   "default the cubic elastic constants of Si, Ge and diamond (elastic.txt)")
        ->type_name("NU");
    app.add_option("--surface", options.surface,
                   "The bent plate's entrance surface by its indices (001), which orient the "
                   "elastic constants; it must make the asymmetry with the planes. Default: "
                   "turned from the planes by the asymmetry")
        ->type_name("HKL");
    app.add_option("--meridional", options.meridional,
                   "The direction [u,v,w] in the surface along which the beam travels, where the "
                   "reflection does not fix it (a symmetric cut; default the crystal axis least "
                   "along the normal, made normal to it)")
        ->type_name("UVW");
}

namespace {

// --mosaic and what goes with it.
Outcome<std::optional<MosaicCrystal>, Failure> resolveMosaic(const CutOptions& o) {
    using Result = Outcome<std::optional<MosaicCrystal>, Failure>;
    if (o.mosaic.empty()) {
        for (const auto& [option, value] :
             {std::pair{"--mosaic-shape", &o.mosaicShape}, {"--block-size", &o.blockSize}}) {
            if (!value->empty()) {
                return Result::failure(usageError(
                    quoted(option, *value) + ": a mosaic crystal's: expected --mosaic with it"));
            }
        }
        return std::optional<MosaicCrystal>();
    }
    MosaicCrystal m;
    const Outcome<double, Failure> spread =
        optionQuantity("--mosaic", o.mosaic, fields::MOSAIC_SPREAD);
    if (!spread) {
        return Result::failure(spread.error());
    }
    m.spread = *spread;
    const std::string shape = lowerCase(trimmed(o.mosaicShape));
    if (shape == "lorentzian") {
        m.shape = MosaicShape::Lorentzian;
    } else if (!shape.empty() && shape != "gaussian") {
        return Result::failure(usageError(quoted("--mosaic-shape", o.mosaicShape) +
                                          ": expected gaussian or lorentzian"));
    }
    if (!o.blockSize.empty()) {
        const Outcome<double, Failure> size =
            optionQuantity("--block-size", o.blockSize, fields::BLOCK_SIZE);
        if (!size) {
            return Result::failure(size.error());
        }
        m.blockSize = *size;
    }
    return std::optional<MosaicCrystal>(m);
}

// A radius other than zero; `infinite` also takes inf.
Outcome<double, Failure> radiusOf(const std::string& option, const std::string& text,
                                  bool infinite) {
    if (infinite && lowerCase(trimmed(text)) == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    const std::string orInfinite = infinite ? ", or inf" : "";
    const Outcome<double, Failure> r = optionQuantity(option, text, fields::BEND_RADIUS);
    if (!r) {
        return Outcome<double, Failure>::failure(usageError(r.error().message + orInfinite));
    }
    if (*r == 0) {
        return Outcome<double, Failure>::failure(usageError(
            quoted(option, text) + ": expected " + fields::BEND_RADIUS.expected + orInfinite));
    }
    return r;
}

// The bending, the strain profile and the Poisson ratio; the surface and
// meridional direction are read with the crystal.
Outcome<std::optional<CrystalDeformation>, Failure> resolveDeformation(const CutOptions& o,
                                                                       const CrystalCut& cut) {
    using Result = Outcome<std::optional<CrystalDeformation>, Failure>;
    const bool bent = !o.bendRadius.empty() || !o.sagittalRadius.empty();
    if (!bent) {
        for (const auto& [option, value] : {std::pair{"--poisson-ratio", &o.poissonRatio},
                                            {"--surface", &o.surface},
                                            {"--meridional", &o.meridional}}) {
            if (!value->empty()) {
                return Result::failure(usageError(quoted(option, *value) +
                                                  ": a bent plate's: expected --bend-radius or "
                                                  "--sagittal-radius with it"));
            }
        }
        if (o.strainProfile.empty()) {
            return std::optional<CrystalDeformation>();
        }
    }
    const char* deforming = !o.bendRadius.empty()       ? "--bend-radius"
                            : !o.sagittalRadius.empty() ? "--sagittal-radius"
                                                        : "--strain-profile";
    if (cut.mosaic) {
        return Result::failure(usageError(
            std::string("--mosaic and ") + deforming +
            ": no model here holds a crystal both mosaic and deformed: expected one of them"));
    }
    CrystalDeformation d;
    if (!o.bendRadius.empty()) {
        const Outcome<double, Failure> r = radiusOf("--bend-radius", o.bendRadius, false);
        if (!r) {
            return Result::failure(r.error());
        }
        d.bending.meridionalRadius = *r;
    }
    if (!o.sagittalRadius.empty()) {
        const Outcome<double, Failure> r = radiusOf("--sagittal-radius", o.sagittalRadius, true);
        if (!r) {
            return Result::failure(r.error());
        }
        d.bending.sagittalRadius = *r;
    }
    if (bent && !(cut.thickness > 0)) {
        return Result::failure(usageError(
            std::string(deforming) + " bends a plate: expected --thickness with it, as in 100um"));
    }
    if (!o.poissonRatio.empty()) {
        double nu = 0;
        const Outcome<Elasticity> e = readNumber(o.poissonRatio, nu)
                                          ? isotropicElasticity(nu)
                                          : Outcome<Elasticity>::failure("not a number");
        if (!e) {
            return Result::failure(usageError(quoted("--poisson-ratio", o.poissonRatio) +
                                              ": expected a Poisson ratio above -1 and below "
                                              "0.5, as in 0.22"));
        }
        d.elasticity = *e;
    }
    if (!o.strainProfile.empty()) {
        const Outcome<StrainProfile, ProfileError> profile = readStrainProfile(o.strainProfile);
        if (!profile) {
            // A file that cannot be read says only that; one that is no profile, what one is.
            const ProfileFault fault = profile.error().fault;
            const std::string message = "--strain-profile " + profile.error().message;
            return Result::failure(fileError(
                fault == ProfileFault::CannotOpen || fault == ProfileFault::NotRegularFile ||
                        fault == ProfileFault::TooLarge
                    ? message
                    : withExpected(message, "rows of depth and Delta d/d (man xtalyx, FILES)")));
        }
        d.profile = *profile;
    }
    return std::optional<CrystalDeformation>(std::move(d));
}

} // namespace

Outcome<CrystalCut, Failure> resolveCut(const CutOptions& o) {
    using Result = Outcome<CrystalCut, Failure>;
    CrystalCut cut;
    const std::string geometry = lowerCase(trimmed(o.geometry));
    if (geometry == "bragg") {
        cut.geometry = Geometry::Bragg;
    } else if (geometry == "laue") {
        cut.geometry = Geometry::Laue;
    } else {
        return Result::failure(
            usageError(quoted("--geometry", o.geometry) + ": expected bragg or laue"));
    }
    cut.asymmetry = (cut.geometry == Geometry::Laue ? 90 : 0) * DEG_TO_RAD;
    if (!o.asymmetry.empty()) {
        const Outcome<double, QuantityFailure> phi = readQuantity(o.asymmetry, fields::ASYMMETRY);
        if (!phi) {
            return Result::failure(usageError("--asymmetry " + phi.error().message));
        }
        cut.asymmetry = *phi;
    }
    if (!o.thickness.empty()) {
        const Outcome<double, QuantityFailure> t = readQuantity(o.thickness, fields::THICKNESS);
        if (!t) {
            return Result::failure(usageError("--thickness " + t.error().message));
        }
        cut.thickness = *t;
    }
    if (!o.thickness.empty()) {
        if (const std::optional<Refusal> refused = weighThickness(cut.thickness)) {
            return Result::failure(
                usageError(quoted("--thickness", o.thickness) + ": " + refusalMessage(*refused)));
        }
    }
    if (!o.polarisation.empty() && (!readNumber(o.polarisation, cut.polarisationDegree) ||
                                    !(std::fabs(cut.polarisationDegree) <= 1))) {
        return Result::failure(usageError(
            quoted("--polarisation", o.polarisation) +
            ": expected the degree of linear polarisation from -1 to 1 (1 sigma, 0 unpolarised)"));
    }
    const Outcome<std::optional<MosaicCrystal>, Failure> mosaic = resolveMosaic(o);
    if (!mosaic) {
        return Result::failure(mosaic.error());
    }
    cut.mosaic = *mosaic;
    Outcome<std::optional<CrystalDeformation>, Failure> deformation = resolveDeformation(o, cut);
    if (!deformation) {
        return Result::failure(deformation.error());
    }
    cut.deformation = std::move(*deformation);
    return cut;
}

Outcome<CrystalCut, Failure> cutOfCrystal(CrystalCut cut, const CutOptions& o,
                                          const Crystal& crystal, const CommandContext& context) {
    using Result = Outcome<CrystalCut, Failure>;
    if (!cut.deformation || !cut.deformation->bent()) {
        return cut;
    }
    CrystalDeformation& d = *cut.deformation;
    if (!o.surface.empty()) {
        const Outcome<Miller, Failure> surface = parsePlane(o.surface, crystal.cell.system);
        if (!surface) {
            return Result::failure(usageError("--surface " + surface.error().message));
        }
        d.surface = *surface;
    }
    if (!o.meridional.empty()) {
        // Three indices whatever the cell.
        const Outcome<Miller, Failure> direction = parsePlane(o.meridional, CrystalSystem::Cubic);
        if (!direction) {
            return Result::failure(
                usageError(quoted("--meridional", o.meridional) +
                           ": expected a direction u,v,w (or uvw for one-digit indices, as in "
                           "1-10)"));
        }
        d.meridional = *direction;
    }
    if (d.elasticity) {
        return cut;
    }
    const std::string path = elasticTableBeside(context.atomDataPath);
    const Outcome<ElasticTable, ElasticError> table = readElasticTable(path);
    if (!table) {
        return Result::failure(fileError(
            withExpected(table.error().message, "the elastic constants' table beside the atomic "
                                                "data file, or --poisson-ratio")));
    }
    const std::optional<ElasticEntry> entry = findElastic(*table, crystal.name);
    if (!entry) {
        std::string names;
        for (const ElasticEntry& e : table->entries) {
            names += (names.empty() ? "" : ", ") + e.name;
        }
        return Result::failure(usageError(
            (o.bendRadius.empty() ? "--sagittal-radius: " : "--bend-radius: ") +
            std::string("a bent plate needs its elastic constants, which ") + path + " holds for " +
            (names.empty() ? std::string("no crystal") : names) + ", not " + crystal.name +
            ": expected --poisson-ratio NU, as in 0.22, for an isotropic plate"));
    }
    d.elasticity = entry->elasticity;
    return cut;
}

Failure unreachableReflection(const std::string& reflection, double wavelength,
                              const ReflectionReport& report) {
    return calculationError(fmt::format(
        "{} cannot reflect {:.7g} A: the wavelength exceeds 2d = {:.7g} A: expected a shorter "
        "wavelength or a plane of larger spacing",
        reflection, wavelength, 2 * report.d));
}

Failure cutWithoutReflection(const std::string& reflection, const ReflectionReport& r,
                             const CrystalCut& cut) {
    return calculationError(
        reflection + ": " +
        geometryProblemText(*r.geometryProblem, *r.braggAngle, cut.asymmetry, cut.geometry) +
        ": expected " +
        (cut.geometry == Geometry::Laue ? "--asymmetry above theta_B, or --geometry bragg"
                                        : "--asymmetry below theta_B, or --geometry laue"));
}

Failure forbiddenReflection(const std::string& reflection, const std::string& spaceGroup) {
    return calculationError(reflection + " is forbidden by the reflection conditions of " +
                            spaceGroup + ": expected an allowed reflection");
}

Failure weakReflection(const std::string& reflection) {
    return calculationError(reflection +
                            " is weak: |F_h| < 0.001 F_0: expected a reflection whose atoms do "
                            "not cancel");
}

} // namespace xtalyx

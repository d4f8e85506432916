// The trial bike and its rider, modelled in code: meshes and materials
// registered as assets by name for the bike template
// (content/Bikes/Ready_Trials_Bike0.json) and the ghost, which copies them.
//
// Meshes, each in the frame of the template object that carries it:
// - on the frame ("Body"): "BikeFrameTubes" (the painted twin spars, cradle
//   and subframe, the tank and side panels), "BikePlastics" (rear fender and
//   number plate), "BikeMetal" (fork stanchions, handlebar, exhaust, clutch
//   cover), "BikeBlack" (engine, triple clamps, seat, grips, skid plate,
//   footpegs, silencer);
// - on the fork ("FrontSuspension"): "BikeForkLegs", "BikeFrontFender";
// - on the swingarm ("RearSuspension"): "BikeSwingarm", "BikeChain";
// - on each drawn wheel: "BikeTyre" (a knobbly trial tyre) and
//   "BikeFrontRim" / "BikeRearRim" (spoked rims with a brake disc or the
//   sprocket);
// - the rider's parts, each with its joint at the origin and, for limbs,
//   hanging along -y: "RiderTorso", "RiderHips", "RiderHelmet", "RiderVisor",
//   "RiderUpperArm", "RiderForearm", "RiderGlove", "RiderThigh",
//   "RiderShin", "RiderBoot". The crash ragdoll draws the same meshes.
// Materials: "BikePaint", "BikePlastic", "BikeChrome", "BikeBlack",
// "BikeRubber", "RiderJersey", "RiderPants", "RiderHelmetPaint",
// "RiderVisorGlass", "RiderLeather".
#pragma once

#include <string>
#include <vector>

namespace rf::game {

// Registers the meshes and materials (after render::install()); once.
void registerBikeModel();

// The names of the rider's meshes (riding and ragdoll draw the same ones).
const std::vector<std::string>& riderMeshNames();

}  // namespace rf::game

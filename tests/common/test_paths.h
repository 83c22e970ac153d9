#pragma once
// Where this build's tree, its source checkout and the simulator it tests
// against are. They come from one small source generated into the build
// tree, so no other object carries a path: compiled objects stay the same in
// every clone and the compiler cache serves them to a fresh one.
namespace test_paths {
const char* buildDir();
const char* sourceDir();
const char* simulatorDir();
}  // namespace test_paths

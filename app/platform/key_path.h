// The mark of a function that every typed key runs.
#pragma once

// Such functions lie together in the program, so that a key reaches fewer pages of code.
#define GAREUM_KEY_PATH [[gnu::hot]]

// What the emscripten loader and the clock's start read from a page's
// global scope and an audio worklet's lacks. Imported before the loader.
// The seed of crypto's numbers here is the page's (handed over with the
// module), so nothing in the worklet pretends to be a source of secrets:
// the only random number the clock reads is its power-up noise's seed.
if (typeof globalThis.performance === 'undefined') {
  globalThis.performance = { now: () => Date.now() };
}
if (typeof globalThis.crypto === 'undefined') {
  let state = 0x9e3779b9;
  globalThis.crypto = {
    getRandomValues(array) {
      for (let i = 0; i < array.length; ++i) {
        state ^= state << 13; state ^= state >>> 17; state ^= state << 5;
        array[i] = state & 0xff;
      }
      return array;
    },
  };
}

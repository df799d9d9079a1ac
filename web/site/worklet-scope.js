// What the emscripten loader may read from a page's global scope and an
// audio worklet's lacks. Imported before the loader. The getRandomValues
// here is a plain fixed sequence, no source of secrets: it is only there
// for the loader's random device, which the clock never reads (its one
// random number, the power-up noise's seed, comes from the page).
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

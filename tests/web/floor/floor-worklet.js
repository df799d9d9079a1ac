// Silence, a quantum at a time.
registerProcessor('silence', class extends AudioWorkletProcessor {
  process(inputs, outputs) {
    outputs[0][0].fill(0);
    return true;
  }
});

// The clock's audio worklet: it runs the host (compiled to WebAssembly, the
// module compiled by the page and handed over) and plays it. process()
// gathers the 128-frame quanta the browser asks for from 480-sample blocks:
// whenever the block in hand is used up, the next one is rendered, after
// every 200 ms tick that falls due before it, exactly as the host's driver
// runs the program. A worklet keeps rendering while the page's own thread
// is throttled or frozen, so the clock keeps its time there.
import './worklet-scope.js';
import createClockModule from './clock.mjs';

// The adapter's functions that return a text (events, a message).
const TEXT_RESULTS = new Set(['qwStart', 'qwBlock', 'qwPcTime', 'qwSpeak', 'qwStopAlarm',
  'qwSetAlarm', 'qwSetAlarmQuietly', 'qwSetInterval', 'qwSetVolume', 'qwSetTime',
  'qwFollowPcClock', 'qwExperiments', 'qwSetSpeechClock', 'qwSetClockSetting', 'qwPowerFailure',
  'qwReset', 'qwPutBack', 'qwCloseQuestion', 'qwCheckRoms', 'qwDumpFileNames']);

class ClockProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const start = options.processorOptions;
    this.module = null;
    this.block = null;
    this.blockPointer = 0;
    this.used = 0;
    this.blocks = 0;
    this.startFrame = -1;
    this.renderedSinceTime = 0;
    // Presses at given block counts (the tests' bit-exact runs).
    this.script = start.script || [];
    this.queue = [];
    this.port.onmessage = (event) => this.onMessage(event.data);
    try {
      this.load(start);
    } catch (error) {
      this.port.postMessage({ kind: 'failed', text: String(error && error.stack || error) });
    }
  }

  load(start) {
    createClockModule({
      noInitialRun: true,
      locateFile: (path) => path, // never fetched: the module is handed over
      print: () => {},
      printErr: () => {},
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(start.wasm, imports).then((instance) => done(instance, start.wasm));
        return {};
      },
    }).then((module) => this.begin(module, start))
      .catch((error) => this.port.postMessage({ kind: 'failed', text: String(error) }));
  }

  begin(module, start) {
    const fs = module.FS;
    fs.mkdir('/settings');
    if (start.settingsText !== null && start.settingsText !== undefined) {
      fs.writeFile('/settings/settings.json', start.settingsText);
    }
    const useUser = this.writeUserFiles(module, start.dumpFiles);
    this.module = module;
    this.blockSamples = module._qwBlockSamples();
    this.blockPointer = module._malloc(this.blockSamples * 4);
    this.post(this.call('qwStart', [start.pcStartMs, start.seed >>> 0, useUser ? 1 : 0]));
    for (const message of this.queue) {
      this.onMessage(message);
    }
    this.queue = [];
    this.port.postMessage({ kind: 'ready' });
  }

  // The user's dump files, by their paths in the folder they chose (the
  // loader looks in the folder and its vclock3 subfolder), into /user.
  writeUserFiles(module, files) {
    const fs = module.FS;
    const remove = (path) => {
      for (const name of fs.readdir(path)) {
        if (name === '.' || name === '..') continue;
        const child = path + '/' + name;
        if (fs.isDir(fs.stat(child).mode)) { remove(child); fs.rmdir(child); } else { fs.unlink(child); }
      }
    };
    try { fs.mkdir('/user'); } catch (e) { remove('/user'); }
    if (!files) return false;
    for (const [path, bytes] of Object.entries(files)) {
      const parts = path.split('/');
      let folder = '/user';
      for (const part of parts.slice(0, -1)) {
        folder += '/' + part;
        try { fs.mkdir(folder); } catch (e) { /* there already */ }
      }
      fs.writeFile(folder + '/' + parts[parts.length - 1], new Uint8Array(bytes));
    }
    return true;
  }

  call(name, args) {
    const result = this.module['_' + name](...args);
    return TEXT_RESULTS.has(name) ? this.module.UTF8ToString(result) : result;
  }

  // Events from the host: passed on unless there are none ("[]").
  post(events) {
    if (events.length > 2) {
      this.port.postMessage({ kind: 'events', events });
    }
  }

  onMessage(message) {
    if (message.kind === 'stop') { // started again: this one ends
      this.stopped = true;
      return;
    }
    if (!this.module) {
      this.queue.push(message);
      return;
    }
    if (message.kind === 'call') {
      const result = this.call(message.name, message.args || []);
      if (typeof result === 'string' && result.startsWith('[')) this.post(result);
      if (message.id !== undefined) {
        this.port.postMessage({ kind: 'result', id: message.id, result });
      }
    } else if (message.kind === 'time') {
      // The page's local time; how long the worklet did not render since
      // the last report is the sleep the computer (or the page's sound) took.
      const renderedMs = (this.renderedSinceTime * this.blockSamples) / 48;
      this.renderedSinceTime = 0;
      const notRendered = Math.max(0, message.elapsedMs - renderedMs);
      this.post(this.call('qwPcTime', [message.localMs, notRendered]));
    } else if (message.kind === 'checkRoms') {
      this.writeUserFiles(this.module, message.files);
      const text = this.call('qwCheckRoms', []);
      this.port.postMessage({ kind: 'result', id: message.id, result: text });
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.stopped) {
      return false;
    }
    if (!this.module) {
      return true;
    }
    if (this.startFrame < 0) {
      this.startFrame = currentFrame;
      this.port.postMessage({ kind: 'started', frame: currentFrame });
    }
    const module = this.module;
    for (let i = 0; i < out.length;) {
      if (!this.block || this.used === this.blockSamples) {
        for (const step of this.script) {
          if (step.block === this.blocks) this.call(step.name, step.args);
        }
        this.post(this.call('qwBlock', [this.blockPointer]));
        this.block = new Float32Array(module.HEAPF32.buffer, this.blockPointer, this.blockSamples);
        this.used = 0;
        ++this.blocks;
        ++this.renderedSinceTime;
      }
      const take = Math.min(out.length - i, this.blockSamples - this.used);
      out.set(this.block.subarray(this.used, this.used + take), i);
      i += take;
      this.used += take;
    }
    for (let c = 1; c < outputs[0].length; ++c) outputs[0][c].set(out);
    return true;
  }
}

registerProcessor('quillomat-clock', ClockProcessor);

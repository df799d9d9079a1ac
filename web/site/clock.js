// The running clock, as the page sees it: the audio worklet that runs the
// host, its module compiled here (a worklet cannot fetch), the time it is
// given, and the calls the page's controls make. Events from the host come
// back through onEvents.

// Clock timestamps: milliseconds since 1 January 1601 in local time.
const MS_1601_TO_1970 = 11644473600000;

// The page's idea of now. ?now=TIME (a date and time, local without a zone
// or a UTC instant with Z) starts it at that moment and lets it run on, so
// that tests can start a minute before an alarm or a daylight-saving change.
const nowParameter = new URLSearchParams(location.search).get('now');
const fakeStartUtc = nowParameter ? Date.parse(nowParameter) : NaN;
const realStart = performance.now();

export function nowUtcMs() {
  return Number.isFinite(fakeStartUtc) ? fakeStartUtc + (performance.now() - realStart) : Date.now();
}

// The local time now as a clock timestamp, in the browser's time zone.
export function localClockMs(utcMs = nowUtcMs()) {
  const whole = Math.floor(utcMs);
  return whole - new Date(whole).getTimezoneOffset() * 60000 + MS_1601_TO_1970;
}

export function randomSeed() {
  const seed = new URLSearchParams(location.search).get('seed');
  if (seed && /^[1-9][0-9]*$/.test(seed)) return Number(seed) >>> 0;
  const words = new Uint32Array(1);
  do { crypto.getRandomValues(words); } while (words[0] === 0);
  return words[0];
}

let compiledModule = null;
export async function clockModule() {
  if (!compiledModule) {
    const response = await fetch('clock.wasm');
    compiledModule = await WebAssembly.compile(await response.arrayBuffer());
  }
  return compiledModule;
}

export class Clock {
  constructor(context) {
    this.context = context;
    this.node = null;
    this.onEvents = () => {};
    this.onStarted = () => {};
    this.onReady = () => {};
    this.pending = new Map();
    this.nextId = 1;
    this.timer = 0;
    this.lastTimeReport = 0;
  }

  // Starts (or starts again) the clock's worklet with the stored settings
  // text and dump files.
  async start({ settingsText, dumpFiles, seed, script, pcStartMs }) {
    this.stop();
    const wasm = await clockModule();
    await this.context.audioWorklet.addModule('clock-worklet.js');
    this.node = new AudioWorkletNode(this.context, 'quillomat-clock', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [1],
      processorOptions: {
        wasm, seed, script, settingsText: settingsText ?? null, dumpFiles: dumpFiles ?? null,
        pcStartMs: pcStartMs ?? localClockMs(),
      },
    });
    this.node.port.onmessage = (event) => this.message(event.data);
    this.node.connect(this.context.destination);
    this.lastTimeReport = performance.now();
    // The PC's time once a second: a daylight-saving change, a time zone
    // or a clock set, and a sleep, reach the host as they do on Windows.
    if (!(this.context instanceof OfflineAudioContext)) {
      this.timer = setInterval(() => this.reportTime(), 1000);
    }
  }

  stop() {
    if (this.node) {
      this.node.port.postMessage({ kind: 'stop' });
      this.node.port.onmessage = null;
      this.node.disconnect();
      this.node = null;
    }
    clearInterval(this.timer);
    for (const { reject } of this.pending.values()) reject(new Error('the clock stopped'));
    this.pending.clear();
  }

  reportTime() {
    const now = performance.now();
    this.post({ kind: 'time', localMs: localClockMs(), elapsedMs: now - this.lastTimeReport });
    this.lastTimeReport = now;
  }

  message(data) {
    if (data.kind === 'events') {
      this.onEvents(JSON.parse(data.events));
    } else if (data.kind === 'result') {
      const waiting = this.pending.get(data.id);
      this.pending.delete(data.id);
      if (waiting) waiting.resolve(data.result);
    } else if (data.kind === 'ready') {
      this.onReady();
    } else if (data.kind === 'started') {
      this.onStarted(data.frame);
    } else if (data.kind === 'failed') {
      this.onEvents([{ t: 'failed', text: data.text }]);
    }
  }

  post(message) {
    if (this.node) this.node.port.postMessage(message);
  }

  // One of the adapter's functions; its events come back through onEvents.
  call(name, ...args) {
    this.post({ kind: 'call', name, args });
  }

  // A call whose result is wanted.
  ask(message) {
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      this.pending.set(id, { resolve, reject });
      this.post({ ...message, id });
    });
  }
}

// The clock's output for a number of seconds, rendered as fast as the
// browser can through the same worklet (for a bit-exact comparison).
// The clock starts at the local time given (a date and time without a zone).
export async function renderOffline({ seconds, seed, script, at }) {
  const context = new OfflineAudioContext(1, Math.round(seconds * 48000), 48000);
  const clock = new Clock(context);
  let startFrame = -1;
  clock.onStarted = (frame) => { startFrame = frame; };
  const ready = new Promise((resolve) => { clock.onReady = resolve; });
  await clock.start({ seed, script, pcStartMs: localClockMs(Date.parse(at)) });
  // Rendering waits at its first quantum until the worklet has made the clock.
  const suspended = context.suspend(128 / 48000);
  const rendering = context.startRendering();
  await suspended;
  await ready;
  await context.resume();
  const buffer = await rendering;
  return { samples: buffer.getChannelData(0), startFrame };
}

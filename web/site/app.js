// The page: the main view (the Windows program's main window in a
// browser's idiom), the Clock buttons, Experiments and Help views, the
// large display, and what the page keeps in the browser.
import { Clock, nowUtcMs, randomSeed, renderOffline } from './clock.js';
import { Storage } from './storage.js';
import { VERSION } from './version.js';

const $ = (id) => document.getElementById(id);
const storage = new Storage();
let context = null;
let clock = null;
let started = false;
let ringing = false;
let alarmText = '';
let wakeLock = null;
let alarmsOn = [false, false];
const SETTINGS_KEY = 'settings.json';
const DUMPS_KEY = 'dump-files';
const OPTIONS_KEY = 'page-options';
let options = { wakeLock: false, notificationsAsked: false };
// What the tests read: every status and display text, in order.
const told = { statuses: [], displays: [], notifications: [] };
window.quillomat = { told, renderOffline, storage, audioContext: () => context, now: nowUtcMs };

const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
  'September', 'October', 'November', 'December'];
const INTERVALS = ['Off', 'Every 15 minutes', 'Every 30 minutes', 'Every hour'];
// The Experiments view's clock settings, in the adapter's order (the
// number qwSetClockSetting takes is the place here); each control names
// its own in data-setting.
const CLOCK_SETTINGS = ['shortPitch', 'speakSlow', 'energyOffset', 'clockVolumeSlider', 'makeUpVolume',
  'amplifierHiss', 'powerUpNoise', 'backupBattery'];
const ENERGY_OFFSET_LIMIT = 14;

function fill(select, texts) {
  select.replaceChildren(...texts.map((text, index) => new Option(text, String(index))));
}
const range = (from, to, format = String) => Array.from({ length: to - from + 1 }, (_, i) => format(from + i));
const twoDigits = (n) => String(n).padStart(2, '0');

function fillLists() {
  for (const prefix of ['', 'alarm1-', 'alarm2-']) {
    fill($(prefix + 'hour'), range(1, 12));
    fill($(prefix + 'minute'), range(0, 59, twoDigits));
    fill($(prefix + 'ampm'), ['AM', 'PM']);
  }
  fill($('month'), MONTHS);
  fill($('day'), range(1, 31));
  fill($('chime'), INTERVALS);
  fill($('announce'), INTERVALS);
  fill($('ram-address'), range(0, 127, (n) => '0x' + n.toString(16).toUpperCase().padStart(2, '0')));
  fill($('ram-value'), range(0, 15));
  // Energy offset: -14 to +14, each option's value the offset itself.
  $('energy-offset').replaceChildren(...range(-ENERGY_OFFSET_LIMIT, ENERGY_OFFSET_LIMIT, Number)
    .map((n) => new Option(n > 0 ? '+' + n : String(n), String(n))));
  fill($('backup-battery'), ['Good', 'Low', 'Missing']);
}

// ------------------------------------------------------------ telling

// The host's sentences name the Windows program's Alt keys; the page's
// shortcuts are the same letters with Alt+Shift.
function browserKeys(text) {
  return text.replace(/\bAlt\+([A-Z0-9])\b/g, 'Alt+Shift+$1');
}

let statusTimer = 0;
// The status line, a polite live region: the same text again is read again.
function setStatus(text) {
  if (!text) return;
  text = browserKeys(text);
  told.statuses.push(text);
  const status = $('status');
  clearTimeout(statusTimer);
  if (status.textContent === text) {
    status.textContent = '';
    statusTimer = setTimeout(() => { status.textContent = text; }, 100);
  } else {
    status.textContent = text;
  }
}

function showNotice(text) {
  $('notice-text').textContent = text;
  $('notice').hidden = false;
}

function showDisplay(text) {
  told.displays.push(text);
  $('display').textContent = text;
  $('buttons-display').textContent = text;
  if (document.body.classList.contains('large')) {
    document.title = text;
    fitLarge();
  }
}

// The large display's letters as large as the window lets the text be
// on one line (a digit is about 0.6 of the letters' size wide).
function fitLarge() {
  const display = $('display');
  if (!document.body.classList.contains('large')) {
    display.style.fontSize = '';
    return;
  }
  const characters = Math.max(4, display.textContent.length);
  const size = Math.min((window.innerWidth * 0.9) / (characters * 0.62), window.innerHeight * 0.6);
  display.style.fontSize = `${Math.floor(size)}px`;
}
window.addEventListener('resize', fitLarge);

// An alarm's news: the status, and with the page hidden or in the
// background, the title and a notification.
function tellAboutAlarm(text) {
  if (!text) return;
  setStatus(text);
  text = browserKeys(text);
  alarmText = text;
  updateTitle();
  if ((document.hidden || !document.hasFocus()) && ringing) notify(text);
}

function notify(text) {
  if (!('Notification' in window) || Notification.permission !== 'granted') return;
  told.notifications.push(text);
  try {
    new Notification('Quillomat', { body: text, tag: 'quillomat-alarm', renotify: true, icon: 'icons/icon-192.png' });
  } catch (error) {
    navigator.serviceWorker?.ready.then((registration) =>
      registration.showNotification('Quillomat', { body: text, tag: 'quillomat-alarm', icon: 'icons/icon-192.png' }));
  }
}

function updateTitle() {
  if (document.body.classList.contains('large')) return;
  document.title = ringing && alarmText ? alarmText + ' - Quillomat' : 'Quillomat';
}

// Asked once, when an alarm is first turned on (a press, so the browser
// lets the page ask), with the reason first.
async function askForNotifications() {
  if (!('Notification' in window) || Notification.permission !== 'default' || options.notificationsAsked) return;
  options.notificationsAsked = true;
  saveOptions();
  setStatus('Quillomat asks to show notifications, so that you hear of a ringing alarm while this page is hidden.');
  await Notification.requestPermission();
}

// ------------------------------------------------------------ the host's events

function hourIndexOf(hour) { return (hour % 12 || 12) - 1; }
function hourOf(index, pm) { return ((index + 1) % 12) + (pm ? 12 : 0); }

function showAlarm(alarm, hour, minute, on) {
  $(`alarm${alarm}-hour`).value = String(hourIndexOf(hour));
  $(`alarm${alarm}-minute`).value = String(minute);
  $(`alarm${alarm}-ampm`).value = hour >= 12 ? '1' : '0';
  $(`alarm${alarm}-on`).checked = !!on;
  alarmsOn[alarm - 1] = !!on;
  keepAwake();
}

async function onEvents(events) {
  for (const event of events) {
    switch (event.t) {
      case 'display': showDisplay(event.text); break;
      case 'status': case 'talkingWarning': case 'timeSet': setStatus(event.text); break;
      case 'timeNotSet': setStatus(event.text); $('day').focus(); break;
      case 'notice': case 'alarmStatus': tellAboutAlarm(event.text); break;
      case 'ringing':
        ringing = !!event.ringing;
        if (!ringing) alarmText = '';
        updateTitle();
        break;
      case 'fields':
        $('hour').value = String(event.hourIndex);
        $('minute').value = String(event.minute);
        $('ampm').value = String(event.pm);
        $('month').value = String(event.monthIndex);
        $('day').value = String(event.dayIndex);
        break;
      case 'talking': document.body.dataset.talking = String(event.on); break;
      case 'adopted': $('follow-pc').checked = false; break;
      case 'alarm': showAlarm(event.alarm, event.hour, event.minute, event.on); break;
      case 'chimes':
        $('chime').value = String(event.chime);
        $('announce').value = String(event.announce);
        break;
      case 'controls':
        $('volume').value = String(event.volume);
        $('follow-pc').checked = !!event.follow;
        $('speech-clock').value = String(event.speechClock);
        for (const control of document.querySelectorAll('[data-setting]')) {
          const value = event[control.dataset.setting];
          if (value === undefined) continue;
          if (control.type === 'checkbox') control.checked = !!value;
          else control.value = String(value);
        }
        break;
      case 'ram': showRam(event.cells); break;
      case 'settings':
        if (!(await storage.put(SETTINGS_KEY, event.text)) && !storage.refused) {
          setStatus('This browser did not keep the settings: they last only until the page closes.');
        }
        break;
      case 'settingsGone': await storage.remove(SETTINGS_KEY); break;
      case 'kept': await keepAside(event.name, event.text); break;
      case 'settingsProblem':
        setStatus(event.text);
        showNotice(event.text + ' The old text is kept in this browser: see Settings kept aside, under Dump files and settings, to download it.');
        break;
      case 'roms':
        $('rom-set-now').textContent = event.set === 'user'
          ? 'The clock runs your dump files, kept in this browser.'
          : 'The clock runs the open ROM set that comes with Quillomat.';
        $('forget-dumps').disabled = event.set !== 'user';
        break;
      case 'userRomsFailed':
        setStatus(event.text + ' The clock runs the open ROM set instead.');
        break;
      case 'failed': setStatus('The clock could not start: ' + event.text); break;
      default: break;
    }
  }
}

// A settings text the reader rejected or guessed at, kept under its own
// name and the time it was kept.
async function keepAside(name, text) {
  const key = 'kept:' + new Date().toISOString() + '|' + name;
  await storage.put(key, text);
  await listKept();
}

async function listKept() {
  const keys = (await storage.keys()).filter((key) => String(key).startsWith('kept:')).sort();
  const list = $('kept-items');
  list.replaceChildren();
  for (const key of keys) {
    const [when, name] = String(key).slice(5).split('|');
    const item = document.createElement('li');
    const link = document.createElement('a');
    const text = await storage.get(key);
    link.href = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    link.download = name;
    link.textContent = `Download ${name}, kept ${when.slice(0, 16).replace('T', ' ')} UTC`;
    const forget = document.createElement('button');
    forget.type = 'button';
    forget.textContent = `Forget ${name}`;
    forget.addEventListener('click', async () => { await storage.remove(key); listKept(); setStatus(`${name} forgotten.`); });
    item.append(link, ' ', forget);
    list.append(item);
  }
  $('kept-list').hidden = keys.length === 0;
}

function showRam(cells) {
  const address = Number($('ram-address').value);
  $('ram-now').textContent = String(parseInt(cells[address], 16));
}

// ------------------------------------------------------------ start

async function startClock() {
  if (!context) {
    context = new AudioContext({ sampleRate: 48000, latencyHint: 'playback' });
  }
  await context.resume();
  clock = clock || new Clock(context);
  clock.onEvents = onEvents;
  const settingsText = await storage.get(SETTINGS_KEY);
  const dumpFiles = await storage.get(DUMPS_KEY);
  await clock.start({ settingsText, dumpFiles, seed: randomSeed() });
  if (!started) {
    started = true;
    for (const id of ['speak-time', 'speak-date', 'stop-alarm']) $(id).disabled = false;
    for (const id of ['time-fields', 'alarms', 'sound']) $(id).disabled = false;
    $('start-row').hidden = true;
    $('speak-time').focus();
    navigator.storage?.persist?.();
  }
}

// ------------------------------------------------------------ controls

function alarmFromControls(alarm) {
  const pm = $(`alarm${alarm}-ampm`).value === '1';
  return [alarm, hourOf(Number($(`alarm${alarm}-hour`).value), pm), Number($(`alarm${alarm}-minute`).value),
    $(`alarm${alarm}-on`).checked ? 1 : 0];
}

function wireControls() {
  $('start').addEventListener('click', () => startClock().catch((error) => setStatus('The clock could not start: ' + error.message)));
  $('speak-time').addEventListener('click', () => clock?.call('qwSpeak', 0));
  $('speak-date').addEventListener('click', () => clock?.call('qwSpeak', 1));
  $('stop-alarm').addEventListener('click', () => clock?.call('qwStopAlarm'));
  $('large-display').addEventListener('click', () => setLarge(true));
  $('large-close').addEventListener('click', () => setLarge(false));
  $('set-time').addEventListener('click', () => {
    clock?.call('qwSetTime', ...['hour', 'minute', 'ampm', 'month', 'day'].map((id) => Number($(id).value)));
    $('follow-pc').checked = false;
  });
  $('follow-pc').addEventListener('change', () => clock?.call('qwFollowPcClock', $('follow-pc').checked ? 1 : 0));
  const timeFields = $('time-fields');
  timeFields.addEventListener('focusin', () => clock?.call('qwViewState', 1, experimentsOpen() ? 1 : 0));
  timeFields.addEventListener('focusout', () => clock?.call('qwViewState', 0, experimentsOpen() ? 1 : 0));
  for (const alarm of [1, 2]) {
    for (const part of ['hour', 'minute', 'ampm']) {
      $(`alarm${alarm}-${part}`).addEventListener('change', () => clock?.call('qwSetAlarmQuietly', ...alarmFromControls(alarm)));
    }
    $(`alarm${alarm}-on`).addEventListener('change', () => {
      alarmsOn[alarm - 1] = $(`alarm${alarm}-on`).checked;
      clock?.call('qwSetAlarm', ...alarmFromControls(alarm));
      keepAwake();
      if (alarmsOn[alarm - 1]) askForNotifications();
    });
  }
  $('chime').addEventListener('change', () => clock?.call('qwSetInterval', 0, Number($('chime').value)));
  $('announce').addEventListener('change', () => clock?.call('qwSetInterval', 1, Number($('announce').value)));
  $('volume').addEventListener('input', () => clock?.call('qwSetVolume', Number($('volume').value), 0));
  $('volume').addEventListener('change', () => clock?.call('qwSetVolume', Number($('volume').value), 1));
  $('wake-lock').addEventListener('change', () => {
    options.wakeLock = $('wake-lock').checked;
    saveOptions();
    if (options.wakeLock && !('wakeLock' in navigator)) {
      setStatus('This browser cannot keep the screen awake.');
    }
    keepAwake();
  });
  $('notice-close').addEventListener('click', () => { $('notice').hidden = true; $('status').focus?.(); });

  wireViews();
  wireClockButtons();
  wireExperiments();
  wireFiles();
  wireShortcuts();
  document.addEventListener('visibilitychange', () => { if (!document.hidden) keepAwake(); });
  window.addEventListener('beforeunload', (event) => {
    if (clock && (alarmsOn[0] || alarmsOn[1])) {
      clock.call('qwCloseQuestion');
      // Browsers ask their own question; an alarm that is on will not ring once the page closes.
      event.preventDefault();
      event.returnValue = '';
    }
  });
}

// The screen kept awake while an alarm is on, when the box is checked.
async function keepAwake() {
  const want = options.wakeLock && (alarmsOn[0] || alarmsOn[1]) && !document.hidden;
  if (want && !wakeLock && 'wakeLock' in navigator) {
    try {
      wakeLock = await navigator.wakeLock.request('screen');
      wakeLock.addEventListener('release', () => { wakeLock = null; });
    } catch (error) {
      setStatus('The screen could not be kept awake: ' + error.message);
    }
  } else if (!want && wakeLock) {
    const lock = wakeLock;
    wakeLock = null;
    await lock.release();
  }
}

// ------------------------------------------------------------ views

const views = { 'open-buttons': 'buttons-view', 'open-experiments': 'experiments-view', 'open-help': 'help-view' };
function experimentsOpen() { return !$('experiments-view').hidden; }

function openView(opener) {
  const view = $(views[opener]);
  if (view.hidden) {
    view.hidden = false;
    $(opener).setAttribute('aria-expanded', 'true');
    if (opener === 'open-experiments') clock?.call('qwExperiments', 1);
  }
  view.querySelector('h2').focus();
}

function closeView(view) {
  if (view.hidden) return;
  view.hidden = true;
  const opener = Object.keys(views).find((key) => views[key] === view.id);
  $(opener).setAttribute('aria-expanded', 'false');
  if (view.id === 'experiments-view') clock?.call('qwExperiments', 0);
  if (view.id === 'buttons-view') clock?.call('qwReleaseAll');
  $(opener).focus();
}

function wireViews() {
  for (const opener of Object.keys(views)) {
    $(opener).addEventListener('click', () => ($(views[opener]).hidden ? openView(opener) : closeView($(views[opener]))));
  }
  for (const button of document.querySelectorAll('.close-view')) {
    button.addEventListener('click', () => closeView(button.closest('section')));
  }
  $('help-version').textContent = `Quillomat ${VERSION}, in the browser.`;
}

function setLarge(on) {
  document.body.classList.toggle('large', on);
  fitLarge();
  $('large-close').hidden = !on;
  $('large-display').setAttribute('aria-pressed', on ? 'true' : 'false');
  if (on) {
    document.title = $('display').textContent;
    $('display').focus();
  } else {
    updateTitle();
    $('large-display').focus();
  }
}

// Press and hold: Enter or a click presses for 300 ms; the Space bar, a
// mouse button or a finger held down holds the clock's button as long.
function wireClockButtons() {
  for (const box of document.querySelectorAll('#hold-boxes input')) {
    box.addEventListener('change', () => clock?.call('qwHold', Number(box.dataset.line), box.checked ? 1 : 0));
  }
  for (const button of document.querySelectorAll('#clock-buttons button')) {
    const line = Number(button.dataset.line);
    let held = false;
    let suppressClick = false;
    const hold = () => { if (!held) { held = true; suppressClick = true; clock?.call('qwHold', line, 1); } };
    const release = () => { if (held) { held = false; clock?.call('qwHold', line, 0); } };
    button.addEventListener('click', () => {
      if (suppressClick) { suppressClick = false; return; }
      clock?.call('qwPress', line);
    });
    button.addEventListener('keydown', (event) => {
      if (event.key === ' ') { event.preventDefault(); if (!event.repeat) hold(); }
    });
    button.addEventListener('keyup', (event) => {
      if (event.key === ' ') { event.preventDefault(); release(); setTimeout(() => { suppressClick = false; }, 0); }
    });
    button.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      button.setPointerCapture?.(event.pointerId);
      hold();
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(end, release);
    button.addEventListener('blur', () => { if (held) release(); clock?.call('qwReleaseIfDown', line); });
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
}

function wireExperiments() {
  $('speech-clock').addEventListener('change', () => {
    const khz = Math.round(Number($('speech-clock').value));
    if (khz >= 40 && khz <= 3840) clock?.call('qwSetSpeechClock', khz);
  });
  $('normal-speed').addEventListener('click', () => {
    $('speech-clock').value = '640';
    clock?.call('qwSetSpeechClock', 640);
  });
  $('put-back').addEventListener('click', () => clock?.call('qwPutBack'));
  $('power-failure').addEventListener('click', () => clock?.call('qwPowerFailure'));
  $('reset-clock').addEventListener('click', () => clock?.call('qwReset'));
  // The clock's settings: a check box or a list applies and saves at once;
  // the volume slider applies at every step of a drag and saves at its end.
  for (const control of document.querySelectorAll('#experiments-view [data-setting]')) {
    const setting = CLOCK_SETTINGS.indexOf(control.dataset.setting);
    const value = () => (control.type === 'checkbox' ? (control.checked ? 1 : 0) : Number(control.value));
    if (control.type === 'range') {
      control.addEventListener('input', () => clock?.call('qwSetClockSetting', setting, value(), 0));
    }
    control.addEventListener('change', () => clock?.call('qwSetClockSetting', setting, value(), 1));
  }
  $('ram-write').addEventListener('click', () => clock?.call('qwWriteCell', Number($('ram-address').value), Number($('ram-value').value)));
}

// ------------------------------------------------------------ files

const DUMP_NAMES = ['mp1343.u1', 'cm72010.u3', 'tms1100_common1_micro.pla', 'tms1100_vclock3_output.pla'];

// The chosen files by their place in the chosen folder: the four names,
// at the top or in a vclock3 subfolder, as the loader looks for them.
async function dumpFilesOf(fileList, fromFolder) {
  const files = {};
  for (const file of fileList) {
    let path = file.name;
    if (fromFolder && file.webkitRelativePath) {
      const parts = file.webkitRelativePath.split('/').slice(1);
      if (parts.length > 2) continue;
      path = parts.join('/');
    }
    const name = path.split('/').pop();
    if (!DUMP_NAMES.includes(name)) continue;
    if (path.includes('/') && path.split('/')[0] !== 'vclock3') continue;
    files[path] = await file.arrayBuffer();
  }
  return files;
}

async function useDumpFiles(input, fromFolder) {
  if (!input.files.length || !clock) {
    if (!clock) setStatus('Start the clock first: the dump files are checked by the clock.');
    return;
  }
  const files = await dumpFilesOf(input.files, fromFolder);
  input.value = '';
  const message = await clock.ask({ kind: 'checkRoms', files });
  if (message) {
    setStatus(message + ' The clock goes on with the ROM set it runs.');
    return;
  }
  const kept = await storage.put(DUMPS_KEY, files);
  setStatus(kept ? 'Your dump files are kept in this browser. The clock starts again with them.'
    : 'This browser did not keep your dump files: the clock uses them until the page closes.');
  await startClock();
}

function wireFiles() {
  $('dump-files').addEventListener('change', () => useDumpFiles($('dump-files'), false));
  $('dump-folder').addEventListener('change', () => useDumpFiles($('dump-folder'), true));
  $('forget-dumps').addEventListener('click', async () => {
    await storage.remove(DUMPS_KEY);
    setStatus('Your dump files are forgotten. The clock starts again with the open ROM set.');
    await startClock();
  });
  $('download-settings').addEventListener('click', async () => {
    const text = await storage.get(SETTINGS_KEY);
    if (!text) { setStatus('No settings are kept yet: start the clock and change a setting first.'); return; }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    link.download = 'settings.json';
    link.click();
    setStatus('settings.json downloaded.');
  });
  $('upload-settings').addEventListener('change', async () => {
    const file = $('upload-settings').files[0];
    $('upload-settings').value = '';
    if (!file) return;
    if (file.size > 1024 * 1024) { setStatus('That file is larger than a settings file can be.'); return; }
    await storage.put(SETTINGS_KEY, await file.text());
    setStatus('settings.json uploaded. The clock starts again with it.');
    if (clock) await startClock();
  });
}

// ------------------------------------------------------------ shortcuts

// Alt+Shift and a letter: free in browsers and in screen readers' browse
// modes, which take single letters and Shift with a letter.
const SHORTCUTS = {
  KeyT: () => $('speak-time').click(),
  KeyD: () => $('speak-date').click(),
  KeyO: () => $('stop-alarm').click(),
  KeyE: () => setLarge(!document.body.classList.contains('large')),
  KeyB: () => ($('buttons-view').hidden ? openView('open-buttons') : closeView($('buttons-view'))),
  KeyX: () => ($('experiments-view').hidden ? openView('open-experiments') : closeView($('experiments-view'))),
  KeyH: () => ($('help-view').hidden ? openView('open-help') : closeView($('help-view'))),
  KeyP: () => $('display').focus(),
  KeyU: () => { $('status').tabIndex = -1; $('status').focus(); },
};

function wireShortcuts() {
  document.addEventListener('keydown', (event) => {
    if (event.altKey && event.shiftKey && !event.ctrlKey && !event.metaKey && SHORTCUTS[event.code]) {
      event.preventDefault();
      SHORTCUTS[event.code]();
    } else if (event.key === 'Escape') {
      if (document.body.classList.contains('large')) { setLarge(false); return; }
      const view = event.target.closest?.('#buttons-view, #experiments-view, #help-view');
      if (view) closeView(view);
    }
  });
}

// ------------------------------------------------------------ the page's own options

async function saveOptions() {
  await storage.put(OPTIONS_KEY, JSON.stringify(options));
}

async function begin() {
  fillLists();
  wireControls();
  if (!(await storage.open())) {
    setStatus('This browser does not let Quillomat keep anything: your settings and dump files last only until the page closes.');
  }
  try {
    options = { ...options, ...JSON.parse((await storage.get(OPTIONS_KEY)) || '{}') };
  } catch (error) { /* the defaults */ }
  $('wake-lock').checked = !!options.wakeLock;
  await listKept();
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register(`sw.js?v=${VERSION}`).catch(() => {});
  }
  document.body.dataset.ready = 'yes';
}

begin();

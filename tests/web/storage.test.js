// What the page keeps: offline starts through the service worker, the
// settings and dump files across reloads, a wrong dump file, and a stored
// settings text the reader rejects.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, openBrowser, startClock, waitForStatus, waitForText } from './helpers.js';

const ROMS = join(ROOT, 'build', 'web', 'roms');
const DUMP_NAMES = ['mp1343.u1', 'cm72010.u3', 'tms1100_common1_micro.pla', 'tms1100_vclock3_output.pla'];

let browser;
let folder;
before(async () => {
  browser = await openBrowser();
  folder = mkdtempSync(join(tmpdir(), 'quillomat-dumps-'));
});
after(async () => {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
});

// A folder of the four files, the open set's, with one replaced.
function dumpFolder(name, replace = {}) {
  const path = join(folder, name);
  mkdirSync(path, { recursive: true });
  for (const file of DUMP_NAMES) {
    writeFileSync(join(path, file), replace[file] ?? readFileSync(join(ROMS, file)));
  }
  return DUMP_NAMES.map((file) => join(path, file));
}

describe('offline', () => {
  test('after the first visit the page reloads offline and the clock starts', async () => {
    const page = await browser.page();
    await page.evaluate(() => navigator.serviceWorker.ready);
    await startClock(page);
    await page.context().setOffline(true);
    await page.reload();
    await page.waitForSelector('body[data-ready=yes]');
    await startClock(page);
    assert.match(await page.textContent('#display'), /^\d{1,2}:\d\d/);
    assert.equal(await page.textContent('#status'), 'Ready. Following the PC clock.');
    await page.context().setOffline(false);
  });
});

describe('kept in the browser', () => {
  test('settings and dump files survive a reload, and are forgotten when asked', async () => {
    const page = await browser.page();
    await startClock(page);
    await page.selectOption('#alarm2-hour', { label: '6' });
    await page.selectOption('#alarm2-minute', { label: '45' });
    await page.selectOption('#alarm2-ampm', { label: 'AM' });
    await page.check('#alarm2-on');
    await waitForStatus(page, 'Alarm 2 on, 6:45 AM.');
    await page.selectOption('#chime', { label: 'Every hour' });
    await page.setInputFiles('#dump-files', dumpFolder('good'));
    await waitForStatus(page, 'Your dump files are kept in this browser.');
    await waitForText(page, '#rom-set-now', (text) => text.includes('your dump files'));
    // The settings.json text the host wrote is the one kept.
    const kept = await page.evaluate(() => window.quillomat.storage.get('settings.json'));
    assert.match(kept, /"alarm2_hour": 6/);
    assert.match(kept, /"chime": "every hour"/);

    await page.reload();
    await page.waitForSelector('body[data-ready=yes]');
    await startClock(page);
    await waitForText(page, '#rom-set-now', (text) => text === 'The clock runs your dump files, kept in this browser.');
    assert.equal(await page.inputValue('#alarm2-hour'), '5');
    assert.equal(await page.inputValue('#alarm2-minute'), '45');
    assert.equal(await page.isChecked('#alarm2-on'), true);
    assert.equal(await page.inputValue('#chime'), '3');

    await page.click('#forget-dumps');
    await waitForText(page, '#rom-set-now', (text) => text.includes('open ROM set'));
    await page.reload();
    await page.waitForSelector('body[data-ready=yes]');
    await startClock(page);
    await waitForText(page, '#rom-set-now', (text) => text.includes('open ROM set'));
  });

  test('a wrong dump file gives the loader\'s message and the open set keeps running', async () => {
    const page = await browser.page();
    await startClock(page);
    const files = dumpFolder('short', { 'mp1343.u1': Buffer.alloc(100) });
    await page.setInputFiles('#dump-files', files);
    await waitForStatus(page, 'The clock program ROM (mp1343.u1) should be 2048 bytes. The clock goes on with the ROM set it runs.');
    assert.equal(await page.evaluate(() => window.quillomat.storage.get('dump-files')), undefined);
    assert.equal(await page.textContent('#rom-set-now'), 'The clock runs the open ROM set that comes with Quillomat.');
    // Still running: Speak time is heard as talking (a press in the power-up
    // noise's first seconds is ignored by the clock, and pressed again).
    let talked = false;
    for (let tries = 0; tries < 4 && !talked; ++tries) {
      await page.click('#speak-time');
      talked = await page.waitForSelector('body[data-talking="1"]', { state: 'attached', timeout: 2500 })
        .then(() => true, () => false);
    }
    assert.ok(talked, 'the clock talked');
  });

  test('a stored settings text the reader rejects is kept aside and told, and the clock starts with the defaults', async () => {
    const page = await browser.page();
    await page.evaluate(() => window.quillomat.storage.put('settings.json', '{"alarm1_hour": 7, "alarm1_'));
    await startClock(page);
    const told = 'Settings could not be read and were kept as settings.json.bad. Started with default settings';
    await waitForStatus(page, told);
    await waitForText(page, '#notice-text', (text) => text.includes('settings.json.bad'));
    await waitForText(page, '#kept-items', (text) => text.includes('Download settings.json.bad'));
    const keys = await page.evaluate(() => window.quillomat.storage.keys());
    const key = keys.find((k) => String(k).startsWith('kept:'));
    assert.equal(await page.evaluate((k) => window.quillomat.storage.get(k), key), '{"alarm1_hour": 7, "alarm1_');
    // The defaults are saved over it only once it is kept; a reload keeps both.
    await page.reload();
    await page.waitForSelector('body[data-ready=yes]');
    await waitForText(page, '#kept-items', (text) => text.includes('Download settings.json.bad'));
    await startClock(page);
    assert.equal(await page.evaluate(() => window.quillomat.told.statuses[0]), 'Ready. Following the PC clock.');
  });

  test('an uploaded settings.json is read by the same reader, and a download gives the text kept', async () => {
    const page = await browser.page();
    await startClock(page);
    const upload = join(folder, 'settings.json');
    writeFileSync(upload, '{"alarm1_hour": 7, "alarm1_minute": 15, "alarm1_on": true, "announce": "every 30 minutes"}');
    await page.setInputFiles('#upload-settings', upload);
    await waitForStatus(page, 'settings.json uploaded. The clock starts again with it.');
    await waitForText(page, '#announce', () => document.getElementById('announce').value === '2');
    assert.equal(await page.inputValue('#alarm1-hour'), '6');
    assert.equal(await page.inputValue('#alarm1-minute'), '15');
    assert.equal(await page.isChecked('#alarm1-on'), true);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-settings')]);
    assert.equal(download.suggestedFilename(), 'settings.json');
    const text = readFileSync(await download.path(), 'utf8');
    assert.match(text, /"alarm1_minute": 15/);
    assert.match(text, /"announce": "every 30 minutes"/);
  });

  test('Keep the screen awake holds a wake lock while an alarm is on, and is kept', async () => {
    // The browser's wake lock, recorded (headless, there is no screen to keep).
    const page = await browser.page('', {}, () => {
      window.wakeLocks = [];
      Object.defineProperty(navigator, 'wakeLock', { value: { request: async (type) => {
        const lock = new EventTarget();
        lock.type = type;
        lock.released = false;
        lock.release = async () => { lock.released = true; lock.dispatchEvent(new Event('release')); };
        window.wakeLocks.push(lock);
        return lock;
      } } });
    });
    await startClock(page);
    await page.check('#wake-lock');
    assert.equal(await page.evaluate(() => window.wakeLocks.length), 0, 'no alarm is on yet');
    await page.check('#alarm1-on');
    await page.waitForFunction(() => window.wakeLocks.length === 1 && !window.wakeLocks[0].released);
    await page.uncheck('#alarm1-on');
    await page.waitForFunction(() => window.wakeLocks[0].released);
    await page.reload();
    await page.waitForSelector('body[data-ready=yes]');
    assert.equal(await page.isChecked('#wake-lock'), true);
  });

  test('a browser that refuses storage is told, and the clock runs all the same', async () => {
    const page = await browser.page('', {}, () => {
      indexedDB.open = () => { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); };
    });
    await waitForStatus(page, 'This browser does not let Quillomat keep anything');
    await startClock(page);
    await waitForStatus(page, 'Ready. Following the PC clock.');
  });

  test('a settings text read by guessing is kept aside and told', async () => {
    const page = await browser.page();
    await page.evaluate(() => window.quillomat.storage.put('settings.json', '{"alarm1_hour": 99, "volume": 50}'));
    await startClock(page);
    await waitForStatus(page, 'Some settings were guessed: alarm1_hour. The file as it was is kept as settings.json.bad.');
    await waitForText(page, '#kept-items', (text) => text.includes('settings.json.bad'));
    assert.equal(await page.inputValue('#volume'), '50');
  });
});

// Measurements of the browser clock (not tests): `node measure.mjs cpu`
// compares the CPU time of all of Chromium's processes over a minute,
// showing the time with Speak time every 5 s, against a floor page (an
// audio worklet of silence and a 200 ms live-region timer) in the same
// run; `first` times the first display text after Start; `shots` writes
// screenshots (normal, large display, forced colours) to build/web/shots.
import { readFileSync, readdirSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { ROOT, SITE } from './helpers.js';
import { serve } from '../../web/serve.mjs';

const CHROMIUM = '/usr/bin/chromium';
const TICKS = 100; // clock ticks a second in /proc/PID/stat

// utime + stime of every Chromium process this script started (the
// children of this process named chrom..., and all of theirs), in seconds.
function chromiumCpuSeconds() {
  const stats = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      const command = text.slice(text.indexOf('(') + 1, text.lastIndexOf(')'));
      stats.set(Number(name), { ppid: Number(fields[1]), command, cpu: Number(fields[11]) + Number(fields[12]) });
    } catch (error) { /* gone */ }
  }
  let total = 0;
  const walk = (pid) => {
    const stat = stats.get(pid);
    if (!stat) return;
    total += stat.cpu;
    for (const [child, s] of stats) if (s.ppid === pid) walk(child);
  };
  for (const [pid, stat] of stats) {
    if (stat.ppid === process.pid && /chrom/i.test(stat.command)) walk(pid);
  }
  return total / TICKS;
}

async function launch() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox'] });
}

async function minuteOf(url, speak) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(url);
  await page.click('#start');
  await page.waitForFunction(() => /\d:\d\d/.test(document.getElementById('display').textContent));
  const before = chromiumCpuSeconds();
  let presses = 0;
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    if (speak) { await page.click('#speak-time'); ++presses; }
    await new Promise((resolve) => setTimeout(resolve, Math.min(5000, end - Date.now())));
  }
  const used = chromiumCpuSeconds() - before;
  await browser.close();
  return { used, presses };
}

const what = process.argv[2];
const site = await serve(SITE);
const floor = await serve(join(ROOT, 'tests', 'web', 'floor'));
if (what === 'cpu') {
  for (let round = 1; round <= Number(process.argv[3] || 1); ++round) {
    const clock = await minuteOf(site.url, true);
    const base = await minuteOf(floor.url, false);
    console.log(`round ${round}: Quillomat ${clock.used.toFixed(2)} s CPU (${clock.presses} presses of Speak time), ` +
      `floor ${base.used.toFixed(2)} s, ratio ${(clock.used / base.used).toFixed(2)}`);
  }
} else if (what === 'first') {
  const browser = await launch();
  for (let i = 0; i < 5; ++i) {
    const page = await browser.newPage();
    await page.goto(site.url);
    await page.waitForSelector('body[data-ready=yes]');
    const ms = await page.evaluate(() => new Promise((resolve) => {
      const display = document.getElementById('display');
      const start = performance.now();
      new MutationObserver(() => resolve(performance.now() - start)).observe(display, { childList: true, characterData: true, subtree: true });
      document.getElementById('start').click();
    }));
    console.log(`first display text ${ms.toFixed(0)} ms after Start`);
    await page.close();
  }
  await browser.close();
} else if (what === 'shots') {
  const folder = join(ROOT, 'build', 'web', 'shots');
  mkdirSync(folder, { recursive: true });
  const browser = await launch();
  for (const [name, media, large] of [['normal', {}, false], ['large', {}, true], ['forced-colours', { forcedColors: 'active', colorScheme: 'dark' }, false], ['forced-colours-large', { forcedColors: 'active', colorScheme: 'dark' }, true]]) {
    const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    await page.emulateMedia(media);
    await page.goto(site.url + '?now=2027-01-04T07:05:00');
    await page.click('#start');
    await page.waitForFunction(() => /\d:\d\d/.test(document.getElementById('display').textContent));
    if (large) await page.keyboard.press('Alt+Shift+KeyE');
    else await page.focus('#speak-date');
    await page.screenshot({ path: join(folder, name + '.png'), fullPage: !large });
    await page.close();
  }
  await browser.close();
  console.log(`screenshots in ${folder}`);
}
site.server.close();
floor.server.close();

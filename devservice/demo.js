'use strict';
// The demo content the dev service starts with and returns to on reset.

// Country codes of the room list and their display names.
const COUNTRIES = {
    0: 'Other',
    1: 'USA',
    20: 'Egypt',
    44: 'United Kingdom',
    212: 'Morocco',
    962: 'Jordan',
    964: 'Iraq',
    965: 'Kuwait',
    966: 'Saudi Arabia',
    971: 'United Arab Emirates',
    963: 'سوريا',
    216: 'Tunisia',
    213: 'Algeria',
    49: 'Germany',
    970: 'Palestine',
    9000: 'Education Rooms',
};

// loginMode 2 admits member logins only; lockMode "locked" refuses every login.
const ROOMS = [
    { rid: 1001, rkey: 'sa1001', name: 'سهرة الأصدقاء', nat: 966, category: 'chat', featured: true, loginMode: 0,
        residents: 14, color: '#206F69', welcome: 'أهلا وسهلا %name%|نورت سهرة الأصدقاء' },
    { rid: 1002, rkey: 'us1002', name: 'Coffee Corner', nat: 1, category: 'chat', featured: true, loginMode: 0,
        residents: 9, color: '#6F4E37', welcome: 'Welcome %name%!|Grab a cup and say hello.' },
    { rid: 1003, rkey: 'eg1003', name: 'ليالي القاهرة', nat: 20, category: 'music', featured: true, loginMode: 0,
        residents: 23, color: '#B8860B', welcome: 'مساء الخير يا %name%' },
    { rid: 1004, rkey: 'ae1004', name: 'Dubai Nights', nat: 971, category: 'music', loginMode: 0,
        residents: 6, color: '#1A5954', welcome: '' },
    { rid: 1005, rkey: 'jo1005', name: 'ديوان الشعر', nat: 962, category: 'culture', loginMode: 1,
        residents: 11, color: '#7B3F61', welcome: 'مرحبا بك يا %name% في ديوان الشعر' },
    { rid: 1006, rkey: 'ma1006', name: 'Study Hall', nat: 9000, category: 'education', loginMode: 0,
        residents: 4, color: '#2F4F4F', welcome: 'Quiet please, %name%: people are studying.' },
    { rid: 1007, rkey: 'iq1007', name: 'غرفة المبيعات', nat: 964, category: 'sales', loginMode: 0,
        residents: 3, color: '#8B0000', welcome: 'أهلا %name%، كيف نقدر نساعدك؟' },
    { rid: 1008, rkey: 'kw1008', name: 'Members Lounge', nat: 965, category: 'chat', loginMode: 2,
        residents: 5, color: '#483D8B', welcome: 'Members only. Welcome back, %name%.' },
    { rid: 1009, rkey: 'gb1009', name: 'The Quiet Library', nat: 44, category: 'culture', loginMode: 0,
        lockMode: 'locked', residents: 2, color: '#556B2F', welcome: '' },
    { rid: 1010, rkey: 'sa1010', name: 'دردشة عامة', nat: 966, category: 'chat', featured: true, loginMode: 0,
        residents: 31, color: '#206F69', welcome: 'حياك الله يا %name%' },
    { rid: 1011, rkey: 'ma1011', name: 'Marrakech Café', nat: 212, category: 'chat', loginMode: 0,
        residents: 7, color: '#A0522D', welcome: '' },
    { rid: 1012, rkey: 'xx1012', name: 'Lost & Found', nat: 0, category: 'chat', loginMode: 0,
        residents: 1, color: '#696969', welcome: '' },
    { rid: 1013, rkey: 'sy1013', name: 'ليالي الشـــام', nat: 963, category: 'chat', featured: true, loginMode: 0,
        residents: 12, color: '#2E6B3F', welcome: 'يا هلا بـ %name%' },
    { rid: 1014, rkey: 'tn1014', name: 'Tunis Médina', nat: 216, category: 'chat', loginMode: 0,
        residents: 5, color: '#C0392B', welcome: '' },
    { rid: 1015, rkey: 'dz1015', name: 'قعدة جزائرية', nat: 213, category: 'chat', loginMode: 0,
        residents: 8, color: '#1E8449', welcome: 'مرحبا %name%' },
    { rid: 1016, rkey: 'de1016', name: 'Berlin Lounge', nat: 49, category: 'music', loginMode: 0,
        residents: 3, color: '#34495E', welcome: '' },
    { rid: 1017, rkey: 'ps1017', name: 'زيت وزعتر', nat: 970, category: 'culture', loginMode: 0,
        residents: 6, color: '#556B2F', welcome: 'أهلا %name%' },
    { rid: 1018, rkey: 'ae1018', name: 'مجلس أبوظبي', nat: 971, category: 'chat', featured: true, loginMode: 0,
        residents: 10, color: '#1A5954', welcome: 'حياك %name%' },
    { rid: 1019, rkey: 'ed1019', name: 'تعليم اللغة الإنجليزية', nat: 9000, category: 'education', loginMode: 0,
        residents: 5, color: '#2471A3', welcome: 'Welcome, %name%! English only, please.' },
    { rid: 1020, rkey: 'us1020', name: 'Late Night Talk', nat: 1, category: 'chat', loginMode: 0,
        residents: 4, color: '#483D8B', welcome: '' },
    { rid: 1021, rkey: 'eg1021', name: 'Quiz Night 12', nat: 20, category: 'culture', loginMode: 0,
        residents: 2, color: '#B7950B', welcome: 'Ready for round 12, %name%?' },
];

// Member accounts (login mode 1, "password") valid in every room.
const MEMBERS = [
    { username: 'Sami', password: 'sami123', role: 'master' },
    { username: 'Layla', password: 'layla123', role: 'admin' },
    { username: 'Omar', password: 'omar123', role: 'member' },
];

// Registered names (login mode 2, "password2") with the account code that a
// password change asks for; a premium name also has an expiry, a mood and a
// name style.
const REGISTERED = [
    { username: 'Nour', password: 'nour123', nameCode: 'NOUR-2468' },
    { username: 'Rania', password: 'rania123', nameCode: 'RANIA-1357', kind: 'premium',
        expiresAt: '2027-06-30T00:00:00Z', mood: 'Coffee first', style: 3 },
];

// Names of the users who sit in the demo rooms without a session.
const RESIDENT_NAMES = [
    'أبو فهد', 'Sara', 'نجمة الليل', 'Mike', 'ريم', 'DJ Karim', 'خالد', 'Emma', 'هدوء', 'Yousef',
    'قمر', 'Jack', 'سلمى', 'Ali_99', 'بنت الشام', 'Hassan', 'وردة', 'Lina', 'صقر', 'Adam',
    'ملاك', 'Tariq', 'غيمة', 'Zain', 'شهد', 'Noah', 'فارس', 'Maya', 'ليان', 'Rami',
    'سيف', 'Dina',
];

const RESIDENT_ROLES = ['master', 'admin', 'moderator', 'member', 'member'];

const COLORS = ['#C0392B', '#2471A3', '#1E8449', '#8E44AD', '#D35400', '#117A65', '#B7950B', '#34495E'];

module.exports = { COUNTRIES, ROOMS, MEMBERS, REGISTERED, RESIDENT_NAMES, RESIDENT_ROLES, COLORS };

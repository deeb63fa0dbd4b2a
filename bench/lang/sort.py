i = 0
s = 12345
l = []
while i < 100000:
    s = (s * 1103515245 + 12345) % 2147483648
    l.append(s)
    i = i + 1
l.sort()
print(len(l))
